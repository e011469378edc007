#pragma once

#include <QColor>
#include <QHash>
#include <QString>

class QApplication;

namespace vellora {

// The colour roles of one theme. Colours are style-sheet texts (#rrggbb or rgba with 0-255 parts).
struct ThemePalette
{
    QString window, panel, panel_strong, field, alternate, text, muted, button, hover, border, grid,
        selection, selection_text, accent, accent_strong, checked, disabled, danger, danger_hover,
        danger_text, edit, editor, edit_checked, badge, badge_text, canvas;
    QColor smoke;
    double image_opacity = 0.94;
};

const QHash<QString, ThemePalette> &THEME_PALETTES();
const ThemePalette &theme_palette(const QString &theme);

struct BackgroundPaint
{
    QColor canvas;
    QColor smoke;
    double image_opacity;
};
BackgroundPaint background_paint_values(const QString &theme);

QString build_stylesheet(const QString &theme);

// Installs the theme's sheet on the application unless that theme's sheet is installed already
// (the application's "velloraTheme" property). Returns true when it installed a sheet.
bool install_application_style_sheet(QApplication &app, const QString &theme);

} // namespace vellora
