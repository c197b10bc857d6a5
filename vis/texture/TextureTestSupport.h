#pragma once
// Shared by the texture tests: a frame loop over a memory queue, a logger that keeps the messages,
// and a tiny shader that draws a texture over the whole viewport.

#include "core/base/Logger.h"
#include "core/testing/CaptureLogger.h"
#include "vis/render/ShaderProgram.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/MemoryQueue.h"
#include "vis/texture/TextureCache.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamov::testing {

// Draws a 2D texture (with an LOD bias) or one direction of a cube map over the whole viewport.
class TextureDrawer {
public:
    TextureDrawer()
    {
        const char* vertex = "attribute vec2 position; varying vec2 uv;"
                             "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }";
        const char* flat = "precision mediump float; uniform sampler2D tex; uniform float bias; varying vec2 uv;"
                           "void main() { gl_FragColor = texture2D(tex, uv, bias); }";
        const char* cube = "precision mediump float; uniform samplerCube tex; uniform vec3 dir; varying vec2 uv;"
                           "void main() { gl_FragColor = textureCube(tex, dir); }";
        m_flat = ShaderProgram({&flat, 1}, {&vertex, 1}, {{0, "position"}}, Logger::Standard());
        m_cube = ShaderProgram({&cube, 1}, {&vertex, 1}, {{0, "position"}}, Logger::Standard());
        EXPECT_TRUE(m_flat.linked() && m_cube.linked()) << "test programs do not build";
    }

    // Texture row 0 (the file's first row) lands at the bottom of the viewport.
    void draw(GLuint texture, float bias = 0.0f)
    {
        glUseProgram(m_flat.name());
        glUniform1f(m_flat.uniform("bias"), bias);
        drawWith(m_flat.name(), GL_TEXTURE_2D, texture);
    }
    void drawCube(GLuint texture, float x, float y, float z)
    {
        glUseProgram(m_cube.name());
        glUniform3f(m_cube.uniform("dir"), x, y, z);
        drawWith(m_cube.name(), GL_TEXTURE_CUBE_MAP, texture);
    }

private:
    void drawWith(GLuint program, GLenum target, GLuint texture)
    {
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindTexture(target, 0);
        glUseProgram(0);
    }

    ShaderProgram m_flat;
    ShaderProgram m_cube;
};

// A texture cache on a processor over a memory queue, run frame by frame as the scenario manager
// runs it, with the messages captured.
class TextureCacheTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        drawer = std::make_unique<TextureDrawer>();
    }
    void TearDown() override
    {
        cache.reset(); // lets go of the resources before the processor deletes them
        processor.reset();
        drawer.reset();
        EXPECT_EQ(0u, queue.requests()) << "every raw resource went back to the queue";
        GlTest::TearDown();
    }

    // A frame step and the processor's once-per-frame requests; then waits until the worker has
    // processed everything that can be processed, so that tests need not guess at timing.
    // Without a worker, the processor's slices run here.
    void frame()
    {
        cache->incFrame();
        processor->sort();
        for (int i = 0; i < 10000 && processor->hasPendingWork(); ++i) {
            if (!processor->processFor(std::chrono::seconds(1)))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            processor->sort();
        }
    }

    // A fresh processor working in mode, and a cache on it for a context with capabilities.
    void remake(ProcessingMode mode, const GlCapabilities& capabilities)
    {
        cache.reset();
        processor = std::make_unique<ResourceProcessor>(&queue, log, mode);
        cache = std::make_unique<TextureCache>(processor.get(), log);
        cache->setCapabilities(capabilities);
    }

    // A file texture, asked for once per frame until it is uploaded or let go of its bytes.
    Texture* load(const std::string& name, std::vector<unsigned char> bytes)
    {
        queue.addFile(name, std::move(bytes));
        Texture* texture = cache->request(name.c_str());
        for (int i = 0; i < 3 && !texture->texId(); ++i)
            frame();
        return texture;
    }

    MemoryQueue queue;
    CaptureLogger log;
    std::unique_ptr<ResourceProcessor> processor = std::make_unique<ResourceProcessor>(&queue, log);
    std::unique_ptr<TextureCache> cache = std::make_unique<TextureCache>(processor.get(), log);
    std::unique_ptr<TextureDrawer> drawer;
};

} // namespace tamov::testing
