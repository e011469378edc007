/*
 * Builds the encoded string behind NaturalKey. It folds case once, then walks the text code point
 * by code point and emits text runs and digit runs in the encoding natural_key.h describes.
 * natural_filename_key only chooses which text gets encoded.
 */
#include "core/natural_key.h"

#include "core/text_util.h"

namespace vellora {

NaturalKey::NaturalKey(const QString &text)
{
    const QString folded = case_fold(text);
    encoded_.reserve(folded.size() + 4);
    QString digits;
    const auto flush_digits = [&] {
        qsizetype zeros = 0;
        while (zeros < digits.size() - 1 && digits[zeros] == u'0')
            ++zeros;
        // Leading zeros are dropped but one digit is always kept, so "007" becomes length 1 plus
        // "7" and "000" becomes length 1 plus "0". The length is capped at 0xD7FF, below the
        // surrogate range, so it stays a single code unit.
        const qsizetype length = std::min<qsizetype>(digits.size() - zeros, 0xD7FF);
        encoded_ += QChar(char16_t(length));
        encoded_ += QStringView(digits).mid(zeros, length);
        digits.clear();
    };
    bool in_digits = false;
    const char16_t *data = reinterpret_cast<const char16_t *>(folded.utf16());
    const qsizetype size = folded.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code_point = data[i];
        qsizetype width = 1;
        if (QChar::isHighSurrogate(code_point) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            code_point = QChar::surrogateToUcs4(data[i], data[i + 1]);
            width = 2;
        }
        // ASCII digits are checked first without a Unicode lookup. Decimal digits of other scripts
        // are rewritten as their ASCII value, so "٣" and "3" compare equal.
        const bool digit =
            code_point >= u'0' && code_point <= u'9'
                ? true
                : code_point >= 0x80 && QChar::category(code_point) == QChar::Number_DecimalDigit;
        if (digit) {
            if (!in_digits) {
                encoded_ += QChar(u'\0'); // ends the text run before the number
                in_digits = true;
            }
            digits += QChar(char16_t(u'0' + QChar::digitValue(code_point)));
        } else {
            if (in_digits) {
                flush_digits();
                in_digits = false;
            }
            encoded_ += QStringView(data + i, width);
        }
        // Skips the low surrogate of a pair already taken as one code point.
        i += width - 1;
    }
    // A trailing text run still needs its U+0000 terminator; a trailing digit run simply ends with
    // its digits.
    if (in_digits)
        flush_digits();
    else
        encoded_ += QChar(u'\0');
}

NaturalKey natural_filename_key(const QString &filename, const QString &path)
{
    if (!filename.isEmpty())
        return NaturalKey(filename);
    // Takes whichever separator comes last; with none, lastIndexOf gives -1 and the whole path is
    // used.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return NaturalKey(path.mid(slash + 1));
}

} // namespace vellora
