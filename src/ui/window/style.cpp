/*
 * Holds five colour themes and turns one of them into the application's Qt style sheet.
 * THEME_PALETTES is the table, and theme_palette picks a row from it by normalised theme name.
 * build_stylesheet fills the {role} placeholders of one fixed sheet from that row, and picks arrow
 * images by how light the text colour is. background_paint_values returns the three row values the
 * sheet itself does not use: the canvas colour, the smoke colour and the image opacity.
 * install_application_style_sheet installs a sheet only when the theme differs from the one
 * recorded in an application property.
 */
#include "ui/window/style.h"

#include "core/settings_keys.h"

#include <QApplication>

namespace vellora {

using namespace Qt::StringLiterals;

// The table is built once, on the first call, and the returned reference stays valid for the rest
// of the run. Each row is initialised by position: 26 style-sheet texts in the order ThemePalette
// declares them, from window to canvas, then the smoke QColor and the image opacity. Reordering,
// adding or removing a field in ThemePalette therefore moves every value here into another role
// without any error. The 0.94 in each row equals the field's default.
const QHash<QString, ThemePalette> &THEME_PALETTES()
{
    // The palettes read as one row per theme; keep them packed.
    // clang-format off
    static const QHash<QString, ThemePalette> palettes = {
        {u"dark"_s,
         {u"#0d1117"_s, u"rgba(17, 21, 28, 124)"_s, u"rgba(13, 17, 23, 239)"_s, u"rgba(21, 27, 36, 148)"_s,
          u"rgba(25, 33, 44, 156)"_s, u"#e8edf6"_s, u"#aab7c8"_s, u"#202a36"_s, u"#2a394a"_s, u"#455a72"_s,
          u"#344459"_s, u"#315f85"_s, u"#ffffff"_s, u"#75c9ff"_s, u"#397cab"_s, u"#1c4b6b"_s, u"#677587"_s,
          u"#352229"_s, u"#512b37"_s, u"#ffd6df"_s, u"#243145"_s, u"#151b24"_s, u"#8a5a18"_s, u"#183448"_s,
          u"#9edbff"_s, u"#0d1117"_s, QColor(7, 12, 18, 48), 0.94}},
        {u"white"_s,
         {u"#edf2f7"_s, u"rgba(250, 252, 255, 116)"_s, u"rgba(242, 246, 250, 244)"_s,
          u"rgba(255, 255, 255, 138)"_s, u"rgba(231, 238, 246, 148)"_s, u"#172133"_s, u"#4f6075"_s,
          u"#e0e8f1"_s, u"#cfdeec"_s, u"#8497ad"_s, u"#aebdcd"_s, u"#276f9f"_s, u"#ffffff"_s, u"#176895"_s,
          u"#2b78aa"_s, u"#246b98"_s, u"#8793a3"_s, u"#f4dce2"_s, u"#edc2cd"_s, u"#7c233b"_s, u"#d9e5f0"_s,
          u"#ffffff"_s, u"#a6660d"_s, u"#d8effc"_s, u"#164f73"_s, u"#e6edf4"_s, QColor(247, 250, 253, 52), 0.94}},
        {u"blue"_s,
         {u"#06182d"_s, u"rgba(7, 28, 52, 124)"_s, u"rgba(5, 21, 40, 241)"_s, u"rgba(9, 35, 64, 148)"_s,
          u"rgba(13, 44, 77, 156)"_s, u"#edf7ff"_s, u"#afc9df"_s, u"#16466f"_s, u"#1e5b8c"_s, u"#467ca3"_s,
          u"#315e82"_s, u"#2178b4"_s, u"#ffffff"_s, u"#77d3ff"_s, u"#2388c6"_s, u"#14618f"_s, u"#6f879b"_s,
          u"#482238"_s, u"#69304d"_s, u"#ffd6e7"_s, u"#173b61"_s, u"#092540"_s, u"#9a6514"_s, u"#0d4b70"_s,
          u"#b5e8ff"_s, u"#06182d"_s, QColor(3, 19, 37, 48), 0.94}},
        {u"pink"_s,
         {u"#26101e"_s, u"rgba(43, 16, 34, 124)"_s, u"rgba(34, 11, 26, 241)"_s, u"rgba(51, 20, 40, 148)"_s,
          u"rgba(65, 24, 49, 156)"_s, u"#fff1f7"_s, u"#dfb6c9"_s, u"#5a2944"_s, u"#733453"_s, u"#97617b"_s,
          u"#71415a"_s, u"#a83f76"_s, u"#ffffff"_s, u"#ff9bc8"_s, u"#c94f88"_s, u"#8f3565"_s, u"#9a7486"_s,
          u"#5e2634"_s, u"#7c3043"_s, u"#ffdce5"_s, u"#5a2944"_s, u"#37152b"_s, u"#a05c16"_s, u"#6c2950"_s,
          u"#ffd3e7"_s, u"#26101e"_s, QColor(35, 7, 25, 50), 0.94}},
        {u"yellow"_s,
         {u"#2d2508"_s, u"rgba(47, 38, 8, 128)"_s, u"rgba(38, 30, 5, 242)"_s, u"rgba(54, 44, 11, 150)"_s,
          u"rgba(68, 55, 12, 158)"_s, u"#fff9dc"_s, u"#dfd19a"_s, u"#5c4b12"_s, u"#746018"_s, u"#9c8431"_s,
          u"#746121"_s, u"#8a6f0b"_s, u"#ffffff"_s, u"#f4d35e"_s, u"#c49a18"_s, u"#83680b"_s, u"#988c62"_s,
          u"#572d22"_s, u"#763d2e"_s, u"#ffe1d7"_s, u"#514516"_s, u"#443811"_s, u"#ad6712"_s, u"#5f5014"_s,
          u"#fff0a8"_s, u"#2d2508"_s, QColor(39, 30, 3, 52), 0.94}},
    };
    // clang-format on
    return palettes;
}

// The iterator from constFind is dereferenced without a check, so the name that normalize_theme
// returns is taken to be one of the table's five keys.
const ThemePalette &theme_palette(const QString &theme)
{
    return *THEME_PALETTES().constFind(normalize_theme(theme));
}

BackgroundPaint background_paint_values(const QString &theme)
{
    const ThemePalette &p = theme_palette(theme);
    // The canvas is a #rrggbb text in every row, which QColor reads directly. Smoke and opacity
    // are taken from the row unchanged.
    return {QColor(p.canvas), p.smoke, p.image_opacity};
}

QString build_stylesheet(const QString &theme)
{
    // The sheet is written once, with names in braces: one for each colour role, plus {ink} inside
    // image names. Canvas, smoke and image_opacity have no placeholder, and a few colours are
    // fixed in the text, such as the white text on #playButton and on the checked #editModeButton.
    // Rules keyed by object name, like #playButton or QPushButton#dangerButton, reach only widgets
    // given that object name. #artworkDropLabel[dropActive="true"] applies while that label's
    // dropActive property is true.
    const ThemePalette &p = theme_palette(theme);
    // Placeholders are replaced by role name; the rules follow the widget classes and object names.
    // The closing rules make every disabled control look disabled, the coloured ones included.
    QString sheet = uR"(
* { background: transparent; color: {text}; font-family: "Yu Gothic UI", "Meiryo UI", "Segoe UI", "Noto Sans CJK JP"; font-size: 10pt; }
QMainWindow, QDialog, QMessageBox, QProgressDialog { background: {window}; }
#topBar, #playlistPanel, #nowPlayingPanel, #transportFrame { background: {panel}; }
#tablePanel { background: transparent; }
#nowPlayingScroll, #nowPlayingContent { background: transparent; border: none; }
QMenuBar, QMenu, QStatusBar { background: {panel_strong}; color: {text}; }
QMenu { border: 1px solid {border}; padding: 5px; }
QMenu::item { padding: 6px 28px 6px 22px; margin: 1px 3px; }
QMenu::separator { height: 1px; background: {grid}; margin: 5px 8px; }
QMenuBar::item:selected, QMenu::item:selected { background: {selection}; color: {selection_text}; }
QMenu::item:checked { background: {checked}; color: {selection_text}; border-left: 3px solid {accent}; }
QPushButton, QToolButton, QComboBox, QSpinBox { background: {button}; color: {text}; border: 1px solid {border}; border-radius: 5px; padding: 6px 10px; }
QPushButton:hover, QToolButton:hover, QComboBox:hover, QSpinBox:hover { background: {hover}; border-color: {accent}; }
QPushButton:pressed, QToolButton:pressed { background: {selection}; }
QPushButton:disabled, QToolButton:disabled, QComboBox:disabled, QSpinBox:disabled { color: {disabled}; border-color: {grid}; }
QCheckBox, QRadioButton { background: {button}; color: {text}; border: 1px solid {border}; border-radius: 5px; padding: 5px 8px; spacing: 8px; min-height: 18px; }
QCheckBox::indicator, QRadioButton::indicator { width: 17px; height: 17px; }
QCheckBox::indicator, QAbstractItemView::indicator { width: 15px; height: 15px; border: 1px solid {border}; border-radius: 3px; background: {editor}; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { background: {accent_strong}; border-color: {accent}; image: url(:/vellora/check_mark.png); }
QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { background: {panel_strong}; border-color: {grid}; }
QSpinBox { padding-right: 24px; }
QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 20px; background: {button}; border: none; border-left: 1px solid {border}; }
QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 5px; }
QSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 5px; border-top: 1px solid {grid}; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: {hover}; }
QSpinBox::up-arrow { image: url(:/vellora/arrow_up_{ink}.png); width: 10px; height: 6px; }
QSpinBox::down-arrow { image: url(:/vellora/arrow_down_{ink}.png); width: 10px; height: 6px; }
QCheckBox:hover, QRadioButton:hover { background: {hover}; border-color: {accent}; }
QCheckBox:checked, QRadioButton:checked { background: {checked}; border-color: {accent}; color: {selection_text}; font-weight: 600; }
QCheckBox:pressed, QRadioButton:pressed { background: {selection}; }
QCheckBox:disabled, QRadioButton:disabled { background: {panel_strong}; border-color: {grid}; color: {disabled}; }
QPushButton#dangerButton, QToolButton#dangerButton { background: {danger}; border-color: {border}; color: {danger_text}; }
QPushButton#dangerButton:hover, QToolButton#dangerButton:hover { background: {danger_hover}; border-color: {accent}; }
#editModeButton { background: {edit}; border-color: {border}; }
#editModeButton:checked { background: {edit_checked}; border-color: {accent}; color: #ffffff; font-weight: 600; }
#playButton { background: {accent_strong}; color: #ffffff; border-radius: 18px; font-size: 13pt; min-width: 36px; min-height: 36px; padding: 0px; }
#skipButton { font-size: 9pt; padding: 0px; }
QListView, QComboBox QAbstractItemView { background: {editor}; color: {text}; border: 1px solid {border}; selection-background-color: {selection}; selection-color: {selection_text}; }
QLineEdit, QPlainTextEdit, QListWidget, QTableView { background: {field}; color: {text}; border: 1px solid {grid}; border-radius: 4px; selection-background-color: {selection}; selection-color: {selection_text}; }
QLineEdit:disabled, QPlainTextEdit:disabled { color: {disabled}; }
QPlainTextEdit#lyricsEditor { background: {editor}; color: {text}; border: 1px solid {border}; padding: 8px; }
QLineEdit#tableCellEditor { background: {editor}; color: {text}; border: 2px solid {accent}; border-radius: 0px; padding: 0px 3px; selection-background-color: {selection}; selection-color: {selection_text}; }
QTableView { gridline-color: {grid}; alternate-background-color: {alternate}; }
QTableView::item:selected, QListWidget::item:selected { background: {selection}; color: {selection_text}; }
QHeaderView::section { background: {button}; color: {text}; border: none; border-right: 1px solid {grid}; border-bottom: 1px solid {grid}; padding: 7px 5px; }
QTableCornerButton::section { background: {button}; border: none; border-right: 1px solid {grid}; border-bottom: 1px solid {grid}; }
QGroupBox { background: {panel}; border: 1px solid {grid}; border-radius: 6px; margin-top: 9px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 9px; padding: 0px 4px; color: {text}; }
QSlider::groove:horizontal { height: 4px; background: {grid}; border-radius: 2px; }
QSlider::handle:horizontal { background: {accent}; width: 14px; margin: -5px 0px; border-radius: 7px; }
QSlider::sub-page:horizontal { background: {accent_strong}; border-radius: 2px; }
#titleLabel { font-size: 15pt; font-weight: 600; }
#mutedLabel { color: {muted}; }
#tableHint { background: {field}; color: {muted}; border-top: 1px solid {grid}; }
#qualityBadge { background: {badge}; color: {badge_text}; border: 1px solid {selection}; border-radius: 4px; padding: 4px 7px; }
#artworkDropLabel { background: {field}; color: {muted}; border: 1px solid {grid}; }
#artworkDropLabel[dropActive="true"] { background: {badge}; color: {badge_text}; border: 2px solid {accent}; }
QSplitter::handle { background: {grid}; width: 1px; }
QScrollBar { background: {panel_strong}; }
QScrollBar::handle { background: {border}; border-radius: 4px; min-height: 20px; min-width: 20px; }
QToolTip { background: {panel_strong}; color: {text}; border: 1px solid {accent}; padding: 4px; }
QPushButton#dangerButton:disabled, QToolButton#dangerButton:disabled, #editModeButton:disabled, #playButton:disabled { background: {button}; border-color: {grid}; color: {disabled}; }
QLabel:disabled, QGroupBox::title:disabled, QMenu::item:disabled { color: {disabled}; }
QSlider::handle:horizontal:disabled { background: {disabled}; }
QSlider::sub-page:horizontal:disabled { background: {grid}; }
)"_s;
    // Each pair maps a placeholder name to the row's field. All 26 text fields are listed except
    // canvas, which makes 25. Replacement always includes the braces, so "{panel}" never touches
    // "{panel_strong}" and the order of the pairs does not matter. A placeholder missing from this
    // list stays in the sheet as literal text.
    const std::pair<const char *, const QString *> roles[] = {
        {"panel_strong", &p.panel_strong},
        {"selection_text", &p.selection_text},
        {"accent_strong", &p.accent_strong},
        {"danger_hover", &p.danger_hover},
        {"danger_text", &p.danger_text},
        {"edit_checked", &p.edit_checked},
        {"badge_text", &p.badge_text},
        {"window", &p.window},
        {"panel", &p.panel},
        {"field", &p.field},
        {"alternate", &p.alternate},
        {"text", &p.text},
        {"muted", &p.muted},
        {"button", &p.button},
        {"hover", &p.hover},
        {"border", &p.border},
        {"grid", &p.grid},
        {"selection", &p.selection},
        {"accent", &p.accent},
        {"checked", &p.checked},
        {"disabled", &p.disabled},
        {"danger", &p.danger},
        {"edit", &p.edit},
        {"editor", &p.editor},
        {"badge", &p.badge},
    };
    // Every occurrence of each placeholder is replaced. After the roles, {ink} is chosen from the
    // HSL lightness of the text colour. The white theme's #172133 gives (0x33 + 0x17) / 2 = 37,
    // which is below 128, so its arrows use the _dark images. The dark theme's #e8edf6 gives (246
    // + 232) / 2 = 239, so it gets the _light ones.
    for (const auto &[role, colour] : roles)
        sheet.replace(u'{' + QLatin1StringView(role) + u'}', *colour);
    // Images drawn in the ink that reads on the theme's buttons: dark on light themes.
    sheet.replace(u"{ink}"_s, QColor(p.text).lightness() < 128 ? u"dark"_s : u"light"_s);
    // trimmed drops the newline just after the raw string opens and the one before it closes.
    return sheet.trimmed();
}

bool install_application_style_sheet(QApplication &app, const QString &theme)
{
    // The comparison uses the normalised name, so any two spellings that normalize_theme maps to
    // one theme count as the same installed theme.
    const QString normalized = normalize_theme(theme);
    // Returning false leaves the current sheet in place, so choosing the theme that is already
    // active does not set a new sheet on the application.
    if (app.property("velloraTheme").toString() == normalized)
        return false;
    // The sheet is set before the property, so the property names a theme only once that theme's
    // sheet is in place.
    app.setStyleSheet(build_stylesheet(normalized));
    app.setProperty("velloraTheme", normalized);
    return true;
}

} // namespace vellora
