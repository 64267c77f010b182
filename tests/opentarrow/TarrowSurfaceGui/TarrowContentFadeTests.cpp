/*
 * Shows a panel whose content paints one small red block, changes the content's opacity and
 * watches which region gets repainted. The content reports its block through paintedArea, and the
 * union of its paint event regions must come out as exactly that block. A grab of the panel then
 * shows how the faded block was blended.
 */
#include "TarrowSurface/TarrowContentFadeEffect.h"
#include "TarrowSurface/TarrowPanel.h"

#include "ManualTime.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Content that fills the panel but paints one small block, and says so.
class BlockContent final : public QWidget, public TarrowFadedContent {
public:
    static constexpr QRect block{200, 10, 100, 40};

    QRegion paintedArea() const override { return block; }

    int paints = 0;
    QRegion repainted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        repainted += event->region();
        QPainter(this).fillRect(block, Qt::red);
    }
};

} // namespace

TEST(TarrowContentFadeTest, AFadeRepaintsOnlyWhereTheContentPaintsAndBlendsItAsOneLayer)
{
    TarrowPanel panel(nullptr);
    auto* content = new BlockContent;
    panel.contentHost()->layout()->addWidget(content);
    panel.setGeometry(0, 0, 1280, 400);
    panel.show();
    runPendingEvents();
    ASSERT_GT(content->paints, 0) << "the panel was shown";

    // Putting the effect in place repaints the whole panel once.
    panel.setContentOpacity(0.1);
    runPendingEvents();
    // Counting starts here, after the full repaint, which would otherwise widen the collected
    // region to the whole panel.
    content->paints = 0;
    content->repainted = QRegion();
    for (const double opacity : {0.2, 0.5, 0.8}) {
        panel.setContentOpacity(opacity);
        runPendingEvents();
    }
    EXPECT_GE(content->paints, 3);
    EXPECT_EQ(content->repainted.boundingRect(), BlockContent::block) << "only the painted block is repainted";

    panel.setContentOpacity(0.5);
    runPendingEvents();
    const QImage image = panel.grab().toImage();
    const QColor inside = image.pixelColor(BlockContent::block.center());
    EXPECT_NEAR(inside.alphaF(), 0.5, 0.02);
    // The fade belongs in the alpha alone: pixelColor undoes the premultiplication, so red stays
    // near 255 while alpha drops to about a half.
    EXPECT_GE(inside.red(), 250);
    EXPECT_EQ(image.pixelColor(QPoint(600, 200)).alpha(), 0);
}
