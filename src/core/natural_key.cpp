#include "core/natural_key.h"

#include "core/text_util.h"

#include <QDir>

namespace vellora {

NaturalKey::NaturalKey(const QString &text)
{
    QString run;
    bool in_digits = false;
    const auto flush = [&] {
        if (in_digits) {
            qsizetype zeros = 0;
            while (zeros < run.size() - 1 && run[zeros] == u'0')
                ++zeros;
            parts_.push_back(run.mid(zeros));
        } else {
            parts_.push_back(case_fold(run));
        }
        run.clear();
    };
    for (const char32_t code_point : text.toUcs4()) {
        const bool digit = QChar::category(code_point) == QChar::Number_DecimalDigit;
        if (digit != in_digits) {
            flush();
            in_digits = digit;
        }
        if (digit)
            run += QChar(u'0' + QChar::digitValue(code_point));
        else
            run += QString::fromUcs4(&code_point, 1);
    }
    flush();
}

std::strong_ordering operator<=>(const NaturalKey &a, const NaturalKey &b)
{
    const std::size_t common = std::min(a.parts_.size(), b.parts_.size());
    for (std::size_t i = 0; i < common; ++i) {
        const QString &x = a.parts_[i];
        const QString &y = b.parts_[i];
        if (i % 2 == 1 && x.size() != y.size())
            return x.size() <=> y.size();
        if (const int c = QString::compare(x, y); c != 0)
            return c <=> 0;
    }
    return a.parts_.size() <=> b.parts_.size();
}

NaturalKey _natural_filename_key(const QString &filename, const QString &path)
{
    if (!filename.isEmpty())
        return NaturalKey(filename);
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return NaturalKey(path.mid(slash + 1));
}

} // namespace vellora
