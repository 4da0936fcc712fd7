/*
 * Provides PrintTo overloads, which GoogleTest picks by argument type when it prints the values of
 * a failed assertion.
 */
#pragma once
// Readable GoogleTest output for Qt's strings and rectangles.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Bytes are percent-encoded, except for space and a few punctuation characters, so control and
// non-ASCII bytes show as %XX.
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toPercentEncoding(" :/\r\n-.,'").toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << 'x' << r.height() << " at " << r.x() << ',' << r.y();
}
