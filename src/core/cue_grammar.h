#pragma once

#include "core/ordered_map.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <stdexcept>
#include <vector>

namespace vellora {

// A CUE sheet that cannot be expanded; the message is the system's own English text.
class CueSheetError : public std::invalid_argument
{
public:
    explicit CueSheetError(const QString &message) : std::invalid_argument(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct CueTrackRecord
{
    QString number; // the digits as written
    QString type;   // upper case, for example AUDIO
    QString file_name;
    QString file_type;
    OrderedMap<QString> tags;     // upper-case command name → text
    QMap<qint64, qint64> indexes; // index number → milliseconds
};

struct CueSheetText
{
    OrderedMap<QString> disc_tags;
    std::vector<CueTrackRecord> tracks;
};

// Decodes a sheet's bytes by the strict order of encodings; throws CueSheetError when none fits.
QString decode_cue_text(const QByteArray &bytes);

// Reads the commands of a sheet's text. Throws CueSheetError with the line of a malformed command.
CueSheetText parse_cue_text(const QString &text);

// Minutes, seconds and frames (75 per second) in whole milliseconds, rounded down.
qint64 cue_time_ms(qint64 minutes, qint64 seconds, qint64 frames);

} // namespace vellora
