#pragma once
// The program's pictures, drawn in code: the tool glyphs (each a 32 x 16 strip, the normal
// image and its disabled twin side by side, the bottom-left pixel's colour transparent),
// the program icon and the cleaner's pictures.
#include <QIcon>
#include <QImage>

namespace platform {

enum class Glyph {
    Play,       // "搜索": play triangle in a frame
    Stop,       // "终止": stop square in a frame
    Floppy,     // "保存": floppy disk
    Watch,      // "进程": wrist watch
    HandPencil, // "创建": hand writing with a pencil
    HandSheet,  // "合并": hand holding a written sheet
    Network,    // "主页": networked computers
    Computer,   // "关于": desktop computer
    RunningOut, // "退出": figure running out of a door
    ListArrow,  // builder "启用": page of list lines with a red arrow pointing right
};

// 32 x 16: normal image left, disabled twin right.
QImage glyphStrip(Glyph glyph);
// Splits a strip, makes its bottom-left pixel's colour transparent and returns an icon
// whose Normal and Disabled modes are the two halves.
QIcon iconFromStrip(const QImage& strip);
QIcon glyphIcon(Glyph glyph);

// Two mobile handsets, 16 x 16 and 32 x 32.
QIcon programIcon();
// The cleaner window's icon (a yellow lightning bolt on black, 32 x 32) and its button's
// picture (a web page with a red and yellow warning triangle, 32 x 32).
QIcon cleanerIcon();
QImage cleanerButtonImage();

} // namespace platform
