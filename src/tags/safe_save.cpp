#include "tags/safe_save.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "tags/checked_stream.h"
#include "tags/chunk_layout.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace vellora {

namespace {

// What must be the same before and after a tag change: the audio as TagLib measures it.
struct AudioFingerprint
{
    int length_ms = 0, sample_rate = 0, channels = 0;
    friend bool operator==(const AudioFingerprint &, const AudioFingerprint &) = default;
};

AudioFingerprint fingerprint(TagLib::File &file)
{
    const TagLib::AudioProperties *audio = file.audioProperties();
    return audio ? AudioFingerprint{audio->lengthInMilliseconds(), audio->sampleRate(), audio->channels()}
                 : AudioFingerprint{};
}

// The working copy: removed when it goes out of scope unless it took the original's place.
class WorkingCopy
{
public:
    explicit WorkingCopy(const QString &original) : path_(create_sibling_copy(original, &hold_)) {}
    ~WorkingCopy()
    {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;
    const QString &path() const { return path_; }
    void replace(const QString &original)
    {
        replace_with_copy(path_, original);
        path_.clear();
    }

private:
    WorkingCopyHold hold_; // first: it is filled while the copy is made, and outlives the removal
    QString path_;
};

bool has_chunks(Container container)
{
    return container == Container::Wave || container == Container::Aiff;
}

// A WAVE or AIFF file whose audio chunk claims more than the file holds (a recording cut short, a
// file written to a pipe) would come out of TagLib with a container size that no longer covers the
// audio: other programs would then find no sound in it. Such a file is refused before anything is
// written.
ChunkLayout checked_chunk_layout(const QString &path)
{
    const ChunkLayout layout = read_chunk_layout(path);
    if (!layout.sound())
        throw TagError(
            tr("The sizes in this file's header do not match the audio it holds (a recording that was "
               "cut short, or a file written to a pipe). Its tags were not saved, so that other programs "
               "still find its audio; repair or convert the file first.",
               "このファイルのヘッダーに書かれたサイズが実際の音声データと合いません（途中で止まった録音や"
               "パイプに書き出したファイルなど）。他のプログラムが音声を読めなくならないよう、タグは保存"
               "していません。先にファイルを修復または変換してください。"));
    return layout;
}

[[noreturn]] void throw_stream_error(const CheckedFileStream &stream, const QString &target)
{
    throw FileSystemError(stream.error(), target);
}

} // namespace

QString tags_not_saved_message()
{
    return tr("The tags could not be saved to the file.", "タグをファイルに保存できませんでした。");
}

WritableAudioFile examine_for_writing(const QString &path)
{
    WritableAudioFile file;
    file.extension = file_extension(QFileInfo(path).fileName()).toLower();
    // Links are written through: the file that changes is the one they point to.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    file.target = canonical.isEmpty() ? path : canonical;
    if (!path_exists(file.target) || QFileInfo(file.target).isDir())
        ensure_writable(file.target); // the system's own error (missing, a folder)
    if (!is_regular_file(file.target))
        throw TagError(tr("This is not a regular file.", "通常のファイルではありません。"));
    ensure_writable(file.target); // permissions and other programs' locks, with the system's code

    CheckedFileStream stream(file.target, false);
    file.container = detect_container(stream);
    if (file.container != Container::Unknown && !extension_allows(file.extension, file.container))
        throw TagError(tr("This file holds %1 audio, which its extension %2 does not name. The file was not "
                          "changed; give it the right extension to save its tags.",
                          "このファイルの中身は %1 で、拡張子 %2 と一致しません。ファイルは変更していません。"
                          "正しい拡張子に変えてからタグを保存してください。")
                           .arg(container_name(file.container), file.extension));
    return file;
}

bool edit_safely(const WritableAudioFile &file, const QString &unrecognised,
                 const std::function<TagEdit(TagLib::File &)> &edit)
{
    // Copies left by saves that a crash or a kill cut short go before this save adds its own.
    remove_stale_working_copies(QFileInfo(file.target).absolutePath());
    WorkingCopy copy(file.target);
    const Container container =
        file.container == Container::Unknown ? container_for_extension(file.extension) : file.container;
    ChunkLayout chunks_before;
    if (has_chunks(container))
        chunks_before = checked_chunk_layout(copy.path());
    AudioFingerprint before;
    {
        CheckedFileStream stream(copy.path());
        std::unique_ptr<TagLib::File> opened = create_taglib_file(container, &stream, true);
        if (stream.error())
            throw_stream_error(stream, file.target);
        if (!opened || !opened->isValid())
            throw TagError(unrecognised);
        before = fingerprint(*opened);
        const TagEdit result = edit(*opened);
        if (result == TagEdit::Unchanged)
            return false;
        opened.reset();
        stream.close();
        // A write the system refused (a full disk) is the real reason; TagLib's result says less.
        if (stream.error())
            throw_stream_error(stream, file.target);
        if (result == TagEdit::NotSaved)
            throw TagError(tags_not_saved_message());
    }
    {
        // The copy must open as the same container with the same audio before it replaces anything.
        CheckedFileStream stream(copy.path(), false);
        std::unique_ptr<TagLib::File> saved = create_taglib_file(container, &stream, true);
        bool same = saved && saved->isValid() && fingerprint(*saved) == before;
        if (same && has_chunks(container)) {
            // TagLib's own reading forgives sizes that other readers trust: walk the chunks too.
            const ChunkLayout chunks = read_chunk_layout(copy.path());
            same = chunks.sound() && chunks.audio_size == chunks_before.audio_size;
        }
        if (!same)
            throw TagError(tr("The saved tags did not check out, so the file was left unchanged.",
                              "保存したタグを確認できなかったため、ファイルは変更していません。"));
    }
    copy.replace(file.target);
    return true;
}

} // namespace vellora
