/*
 * Copies the window's back buffer into memory and hands it to the PNG writer, turning each failure
 * into a failed Status.
 */
#include "frontend/Screenshot.h"

#include <stb_image_write.h>

#include <vector>

#include "frontend/GlApi.h"

namespace frontend {

platform::Status writeScreenshot(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return platform::fail("empty drawable");
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    while (glGetError() != GL_NO_ERROR) {
    }  // earlier errors are not ours
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be packed without padding: under GL's default alignment of 4 a row of 5 RGB pixels
    // takes 16 bytes, not 15, which would overrun the buffer and break the width * 3 stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        return platform::fail("glReadPixels failed (GL error " + std::to_string(e) + ")");
    // GL's rows run bottom-up, PNG's top-down.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3))
        return platform::fail("cannot write " + path);
    return {};
}

}  // namespace frontend
