#include "core/LocaleCompare.h"

namespace core {

LocaleCompare::LocaleCompare() : LocaleCompare(QLocale()) {}

LocaleCompare::LocaleCompare(const QLocale& locale) : collator_(locale)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(false);
    collator_.setIgnorePunctuation(false);
    // Qt compares the C locale by code points and gives it case-sensitive keys.
    hasSortKeys_ = locale.language() != QLocale::C;
    digitsInByteOrder_ = checkDigitsInByteOrder();
}

int LocaleCompare::compare(QStringView a, QStringView b) const
{
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    return collator_.compare(a, b);
}

bool LocaleCompare::checkDigitsInByteOrder() const
{
    // Pairs in byte order: each digit before the next, a prefix before its extensions,
    // the first differing digit deciding over length.
    static const char* const ascending[][2] = {
        {"0", "1"},   {"1", "2"},     {"2", "3"},    {"3", "4"},     {"4", "5"},
        {"5", "6"},   {"6", "7"},     {"7", "8"},    {"8", "9"},     {"0", "00"},
        {"1", "10"},  {"10", "9"},    {"19", "2"},   {"138", "1380"}, {"09", "1"},
        {"13800138000", "13800138001"}, {"1380013800", "13800138000"}, {"189", "19"},
    };
    for (const auto& pair : ascending) {
        const QString a = QString::fromLatin1(pair[0]);
        const QString b = QString::fromLatin1(pair[1]);
        if (!(compare(a, b) < 0 && compare(b, a) > 0))
            return false;
        if (hasSortKeys_ && !(sortKey(a).compare(sortKey(b)) < 0))
            return false;
    }
    return true;
}

} // namespace core
