#pragma once
// The one place that decides how texts are ordered for the user: the collation of the
// user's default locale with letter case ignored, as the merge's sorted line set needs it.
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace core {

class LocaleCompare {
public:
    LocaleCompare(); // the user's default locale (QLocale())
    explicit LocaleCompare(const QLocale& locale);

    // Negative, zero or positive. An empty text sorts before every other text.
    int compare(QStringView a, QStringView b) const;
    bool less(QStringView a, QStringView b) const { return compare(a, b) < 0; }

    // Sort keys order as compare() does, except that an empty text must be put first by
    // the caller. The C locale's keys ignore the case setting, so there are none there.
    bool hasSortKeys() const { return hasSortKeys_; }
    QCollatorSortKey sortKey(const QString& text) const { return collator_.sortKey(text); }

    // True when texts made only of ASCII digits compare exactly as their bytes do, so
    // number lists can be ordered without the collator. Checked against the collator.
    bool digitsInByteOrder() const { return digitsInByteOrder_; }

    QLocale locale() const { return collator_.locale(); }

private:
    bool checkDigitsInByteOrder() const;

    QCollator collator_;
    bool hasSortKeys_ = false;
    bool digitsInByteOrder_ = false;
};

} // namespace core
