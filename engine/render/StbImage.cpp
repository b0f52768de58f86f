// The one translation unit holding stb_image and stb_image_write. Debian's
// libstb has them too, but the web build has no such library, so both builds
// compile them here and neither links -lstb.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
