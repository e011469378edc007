// The now-playing panel and the playback options as the window restores them, without sound.
#include "audio/output_devices.h"
#include "audio/shared_playback.h"
#include "core/playlist_model.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/widgets/marquee_label.h"
#include "window_fixture.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vellora::test {
namespace {

// Window fixture with a shortcut to the playback panel's widgets.
class NowPlayingTest : public WindowFixture
{
protected:
    const PlaybackWidgets &widgets() { return window->playback().widgets(); }
};

TEST_F(NowPlayingTest, AClickShowsTheTrackWithItsPicture)
{
    window->add_paths({files.copy(u"media/picture.flac"_s), files.copy(u"media/plain.mp3"_s)});
    window->show();
    // The mouse click below needs a window that is shown and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SpreadsheetTableView &table = window->table();
    // A click on a cell of row 0 shows that track in the panel.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(window->model().index(0, 1)).center());
    EXPECT_EQ(widgets().track_title_label->text(), u"Flac Title");
    // The badge reads the source format, sample rate, bit depth and channel count of the FLAC
    // file.
    EXPECT_EQ(widgets().quality_badge->text(), u"SOURCE  FLAC  •  22.05 kHz / 16 bit / 1 ch");
    ASSERT_TRUE(widgets().artwork_label->has_artwork());
    EXPECT_TRUE(widgets().artwork_label->text().isEmpty());
    EXPECT_EQ(window->playback().current_row(), -1); // showing is not playing

    // A record without tags or codec, and without a picture.
    const auto bare = std::make_shared<Track>(files.path(u"Quiet Song.wma"_s), u"Quiet Song.wma"_s);
    window->playback().show_track(bare);
    EXPECT_EQ(widgets().track_title_label->text(), u"Quiet Song");
    EXPECT_EQ(widgets().artist_label->text(), u"Unknown artist");
    EXPECT_EQ(widgets().album_label->text(), u"Unknown album");
    EXPECT_EQ(widgets().quality_badge->text(), u"SOURCE  WMA  •  —");
    EXPECT_TRUE(widgets().artwork_label->pixmap().isNull());
    EXPECT_TRUE(widgets().artwork_label->text().startsWith(u"NO ARTWORK\n\n"_s));

    window->change_language(u"ja"_s);
    EXPECT_EQ(widgets().track_title_label->text(), u"曲を選択してください"); // nothing current yet
}

TEST_F(NowPlayingTest, StoredChoicesComeBackAtStart)
{
    settings.setValue(u"playback/order"_s, u"shuffle"_s);
    settings.setValue(u"playback/repeat"_s, u"sometimes"_s);
    settings.setValue(u"playback/gapless"_s, u"YES"_s);
    settings.setValue(u"playback/volume"_s, u"55"_s);
    settings.setValue(u"playback/output_mode"_s, u"exclusive"_s);
    // The fixture's window was built before these values were stored. So it is destroyed first,
    // and a new window reads them.
    window.reset();
    window = std::make_unique<MainWindow>(&settings);
    PlaybackController &playback = window->playback();

    EXPECT_EQ(widgets().play_order_combo->currentData().toString(), u"shuffle");
    // The unknown repeat value "sometimes" falls back to off. Order and repeat land both in the
    // combos and in the playback order.
    EXPECT_EQ(widgets().repeat_combo->currentData().toString(), u"off");
    EXPECT_TRUE(widgets().gapless_check->isChecked());
    EXPECT_EQ(playback.playback_order().order_mode(), u"shuffle");
    EXPECT_EQ(playback.playback_order().repeat_mode(), u"off");
    EXPECT_EQ(widgets().volume_slider->value(), 55);
    // The stored string "55" becomes 0.55 on both the current output and the preloaded output.
    EXPECT_FLOAT_EQ(playback.shared().output_volume(), 0.55f);
    EXPECT_FLOAT_EQ(playback.shared().preload_output_volume(), 0.55f);
    EXPECT_EQ(widgets().output_mode_combo->currentData().toString(), u"exclusive");
    // The exclusive host API's devices of this machine, or the note that there are none.
    if (playback.exclusive_devices().empty())
        EXPECT_EQ(widgets().device_combo->currentText(), u"No ALSA output found");
    else
        EXPECT_EQ(widgets().device_combo->currentText(), playback.exclusive_devices().front().name);
    // Exclusive mode fixes the volume, so the slider is disabled.
    EXPECT_EQ(widgets().volume_label->text(), u"Fixed volume");
    EXPECT_FALSE(widgets().volume_slider->isEnabled());

    // Back to shared mode: the volume applies to both outputs again.
    widgets().output_mode_combo->setCurrentIndex(widgets().output_mode_combo->findData(u"shared"_s));
    // Choosing a mode in the combo stores it at once.
    EXPECT_EQ(settings.value(u"playback/output_mode"_s).toString(), u"shared");
    EXPECT_TRUE(widgets().volume_slider->isEnabled());
    widgets().volume_slider->setValue(30);
    EXPECT_FLOAT_EQ(playback.shared().output_volume(), 0.3f);
    EXPECT_FLOAT_EQ(playback.shared().preload_output_volume(), 0.3f);
    window->close();
    // The volume is written when the window closes.
    EXPECT_EQ(settings.value(u"playback/volume"_s).toInt(), 30);
}

} // namespace
} // namespace vellora::test
