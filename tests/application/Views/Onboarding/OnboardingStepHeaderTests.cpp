#include "../ViewContextFixture.h"

#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include "ReducedMotion.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

TEST(OnboardingPrimaryButton, ThePointerOverItChangesItsFillAndLeavingRestoresIt)
{
    const ReducedMotion reduced(true); // the fill changes at once
    ViewContextFixture fixture;
    // On the setup's canvas, as a person sees it: the hover fill is a fainter accent over it.
    QWidget canvas;
    QPalette colours = canvas.palette();
    colours.setColor(QPalette::Window, OnboardingPalette::canvas);
    canvas.setPalette(colours);
    canvas.setAutoFillBackground(true);
    OnboardingPrimaryButton button("Continue", std::nullopt, fixture.frameClock, &canvas);
    button.resize(button.sizeHint());
    canvas.resize(button.size());
    // A point of the fill away from the title and the rounded corners.
    const QRectF shape = button.shape();
    const QPoint fillPoint(static_cast<int>(shape.left() + 8), static_cast<int>(shape.center().y()));
    const auto fillColour = [&] { return canvas.grab().toImage().pixelColor(fillPoint); };

    const QColor resting = fillColour();
    EXPECT_EQ(resting.rgb(), OnboardingPalette::accent.rgb());

    const QPointF centre = shape.center();
    QEnterEvent enter(centre, centre, button.mapToGlobal(centre));
    QApplication::sendEvent(&button, &enter);
    const QColor hovered = fillColour();
    EXPECT_NE(hovered.rgb(), resting.rgb());
    // Still the accent, only faded.
    EXPECT_LE(std::abs(hovered.hue() - resting.hue()), 12);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(fillColour().rgb(), resting.rgb());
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
    EXPECT_GE(header.subtitle()->heightForWidth(width),
              plain.heightForWidth(width) + OnboardingStepHeader::subtitleLineSpacing);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(header.subtitle()->text()).toPlainText(), subtitle);
}
