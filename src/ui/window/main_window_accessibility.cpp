// What a screen reader speaks for the window's controls: each by what it does, in the current
// language. Combo boxes are named by the labels beside them (which also become their buddies, so
// that the label's access key reaches them).
#include "core/i18n.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/transport_names.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace vellora {

void MainWindow::_name_controls_for_screen_readers()
{
    name_transport_controls({previous_button_, play_button_, stop_button_, next_button_, seek_slider_},
                            false);
    volume_slider_->setAccessibleName(vellora::tr("Volume", "音量"));
    volume_slider_->setAccessibleDescription(
        vellora::tr("The playback volume, 0 to 100.", "再生音量（0〜100）です。"));
    const std::pair<QLabel *, QComboBox *> labelled[] = {{play_order_label_, play_order_combo_},
                                                         {repeat_label_, repeat_combo_},
                                                         {output_mode_label_, output_mode_combo_},
                                                         {output_device_label_, device_combo_}};
    for (const auto &[label, combo] : labelled) {
        label->setBuddy(combo);
        combo->setAccessibleName(label->text());
    }
    table_->setAccessibleName(vellora::tr("Tracks", "曲一覧"));
    table_->setAccessibleDescription(
        vellora::tr("The tracks of the current playlist.", "表示中のプレイリストの曲です。"));
    playlist_list_->setAccessibleName(vellora::tr("Playlists", "プレイリスト"));
}

} // namespace vellora
