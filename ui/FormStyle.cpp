// Indicator size and caption spacing for the window's pixel-exact layout.
#include "FormStyle.h"

#include <QStyleFactory>

namespace {
constexpr int kIndicator = 12;
constexpr int kCaptionGap = 3;
} // namespace

// Fusion does all the drawing; only the metrics below differ from it.
FormStyle::FormStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Check box and radio indicators share one 12-pixel size, and both caption gaps are 3 pixels;
    // every other metric comes from Fusion unchanged.
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicator;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return kCaptionGap;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
