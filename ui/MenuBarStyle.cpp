/*
 * Draws the two toolbar extension icons from standardPixmap, so they follow that picture, and
 * leaves other icons to QProxyStyle.
 */
#include "ui/MenuBarStyle.h"

namespace vexmoor::ui {

QIcon MenuBarStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(standardPixmap(icon, option, widget));
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace vexmoor::ui
