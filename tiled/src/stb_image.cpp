// stb_image's decoders, compiled here with the formats read_picture takes
// beside PNG (libpng reads those) and the pictures' size limit, so that no
// other format is read by accident and a forged header is refused inside
// the decoder too.  Compiled into the bridge rather than linked from
// Debian's libstb so that the fuzz targets' instrumentation reaches it.
#include "png_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS fmp::tiled::kMaxPictureSide
#include <stb_image.h>
