#pragma once
// JPEG pictures (the About window's emblem and banner), decoded with the libjpeg API.
#include "core/Errors.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// A picture that cannot be decoded; the message is libjpeg's own.
class EJPEG : public core::Exception {
public:
    using core::Exception::Exception;
};

// Decodes a whole JPEG file held in memory to an RGB picture. A corrupt or truncated
// picture raises EJPEG; libjpeg never ends the program.
QImage decodeJpeg(const QByteArray& bytes);

// Reads a file or a resource (":/name.jpg") and decodes it. A file that cannot be read
// raises EFOpenError.
QImage loadJpeg(const QString& path);

} // namespace platform
