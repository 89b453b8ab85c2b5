/*
 * Checks the gauge's arithmetic and its painting: progress stays between the two bounds, a moved
 * bound drags along whatever would fall outside, and the filled part of the bar matches the
 * progress.
 */
#include "platform/ui/gauge.h"
#include "platform/ui/testing/guitestmain.h"

#include <QImage>

struct ClampCase
{
    int min, max, progress, expected, percent;
};

TEST(Gauge, KeepsProgressWithinItsRange)
{
    // The share is counted from the minimum: 10 in 5..15 is 5 of 10, so 50 percent. In the last
    // case, 1500000000 times 100 would not fit in 32 bits, yet the result must be 75.
    const ClampCase cases[] = {
        {0, 10, 5, 5, 50},   {0, 10, 11, 10, 100},
        {0, 10, -3, 0, 0},   {0, 0, 4, 0, 0}, // maximum 0 before a run: nothing to show, no division by zero
        {5, 15, 10, 10, 50}, {0, 2000000000, 1500000000, 1500000000, 75},
    };
    for (const ClampCase &c : cases) {
        TGauge gauge;
        gauge.SetMaxValue(c.max);
        gauge.SetMinValue(c.min);
        gauge.SetProgress(c.progress);
        EXPECT_EQ(gauge.Progress(), c.expected) << c.min << ".." << c.max << " <- " << c.progress;
        EXPECT_EQ(gauge.PercentDone(), c.percent) << c.min << ".." << c.max << " <- " << c.progress;
    }
}

TEST(Gauge, MovingABoundPullsProgressAndTheOtherBoundAlong)
{
    TGauge gauge;
    gauge.SetMaxValue(100);
    gauge.SetProgress(80);
    gauge.SetMaxValue(50);
    EXPECT_EQ(gauge.Progress(), 50);
    // 70 is above the maximum of 50, so maximum and progress both rise to 70. A maximum of 10 then
    // pulls minimum and progress down.
    gauge.SetMinValue(70);
    EXPECT_EQ(gauge.MaxValue(), 70);
    EXPECT_EQ(gauge.Progress(), 70);
    gauge.SetMaxValue(10);
    EXPECT_EQ(gauge.MinValue(), 10);
    EXPECT_EQ(gauge.Progress(), 10);
}

TEST(Gauge, PaintsTheDonePartInTheForeColour)
{
    TGauge gauge;
    gauge.resize(200, 20);
    // Without text, no glyph can cover a sampled pixel.
    gauge.SetShowText(false);
    gauge.SetBackColor(Qt::white);
    gauge.SetForeColor(QColor(0, 255, 0));
    gauge.SetMaxValue(10);
    gauge.SetProgress(6);
    // 6 of 10 fills 120 of the 200 pixels: x 50 is inside and x 150 outside. 9 of 10 fills 180, so
    // 150 is inside and 195 outside.
    QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 10), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(150, 10), QColor(Qt::white));

    gauge.SetForeColor(QColor(255, 0, 0));
    gauge.SetProgress(9);
    image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(150, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(195, 10), QColor(Qt::white));
}
