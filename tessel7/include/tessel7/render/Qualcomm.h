// Qualcomm.h - QTC texture files: ready-made GL ES texture images with their mipmap levels, in
// uncompressed 8- and 16-bit layouts or ATC block compression, uploaded without decoding.
// The loader uploads a QTC file held in memory into a new GL texture (UI thread only). Image knows
// QTC files by their magic "QTC1" and hands them to the loader. The image library can learn the
// format too, through a small local plug-in ("QTC", extension "qtc", recognised by the same magic)
// that never decodes a bitmap. Where the GL driver lacks the ATC formats, ATC levels are decoded in
// software and uploaded as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/render/TextureResource.h"

struct Plugin;  // the image library's plug-in record

namespace Qualcomm {

// Uploads the QTC file in `data` (`length` bytes, which are only read) into a new GL texture and,
// on success, puts it in `texture` (the previous reference is released); the texture stays bound.
// Level 0's width and height go to `width` and `height` as soon as its record is read, and its
// texture coordinates (the source size over the level size, or 1.0) to `coordinates`, even when a
// later step fails. False for a buffer that is not a whole, well-formed QTC file (a bad magic makes
// no GL call) or a failed upload; the texture name made for it is deleted and `texture` untouched.
// A file with no levels succeeds with a texture that holds no image.
TESSEL7_API bool LoadTexture(const uint8_t* data, size_t length, boost::shared_ptr<TextureResource>& texture,
                             int& width, int& height, RectF& coordinates);

// The plug-in's initialisation routine for the image library's local registration: with a record,
// stores the format number and fills in the format, description, extension, load and validate
// routines; with none, does nothing.
TESSEL7_API void InitPlugin(Plugin* plugin, int formatId);

// Registers the plug-in with the image library once per process (loading the library when it is not
// yet) and returns the format number the library gave it.
TESSEL7_API int RegisterPlugin();

// The image library's format number of QTC files; -1 until the plug-in is registered.
TESSEL7_API int QtcFormat();

}  // namespace Qualcomm
