#include "Views/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingStepHeader.h"

#include <QLabel>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

TEST(OnboardingPalette, AccentIsTheBrandHighlightAndItsHoverOnlyFadesIt)
{
    EXPECT_EQ(OnboardingPalette::accent, OnboardingPalette::brandHighlight);
    EXPECT_EQ(OnboardingPalette::accentHover.rgb(), OnboardingPalette::brandHighlight.rgb());
    EXPECT_NEAR(OnboardingPalette::accentHover.alphaF(), 0.88, 0.002);
    EXPECT_EQ(OnboardingPalette::windowTint.rgb(), OnboardingPalette::canvas.rgb());
    EXPECT_NEAR(OnboardingPalette::windowTint.alphaF(), 0.62, 0.002);
}

TEST(OnboardingStepHeader, ALongTitleWrapsAndPushesTheSubtitleDown)
{
    OnboardingStepHeader header("sparkles", "Connect the provider you already use for summaries and translations",
                                "Pick the connection Orvane uses.");
    header.setFixedWidth(360);
    header.adjustSize();
    header.show();
    EXPECT_TRUE(header.title()->wordWrap());
    EXPECT_GT(header.title()->height(), header.title()->fontMetrics().height() * 2);
    EXPECT_GE(header.subtitle()->y(), header.title()->geometry().bottom());
    EXPECT_EQ(header.tile()->size(), QSize(28, 28));
    EXPECT_EQ(header.title()->palette().color(QPalette::WindowText), OnboardingPalette::primary);
    EXPECT_EQ(header.subtitle()->palette().color(QPalette::WindowText), OnboardingPalette::secondary);
}

TEST(OnboardingStepHeader, TheSubtitleSpacesItsWrappedLinesAndShowsItsTextAsWritten)
{
    const QString subtitle = "Pick the <b>connection</b> Orvane uses for every summary and translation it writes.";
    OnboardingStepHeader header("sparkles", "Connect", subtitle.toStdString());
    QLabel plain(subtitle);
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    plain.setFont(header.subtitle()->font());
    const int width = 220;
    ASSERT_GE(plain.heightForWidth(width), 2 * plain.fontMetrics().lineSpacing()) << "the subtitle wraps";
    EXPECT_GE(header.subtitle()->heightForWidth(width), plain.heightForWidth(width) + OnboardingStepHeader::subtitleLineSpacing);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(header.subtitle()->text()).toPlainText(), subtitle);
}
