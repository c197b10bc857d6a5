/*
 * Runs one render job from its options: either joins finished video parts, or loads a scenario
 * folder in a headless OpenGL ES context and draws it. Without a sequence it settles a single view
 * and saves it as a PNG. With a sequence it steps through the frames at fixed times, settling each
 * one, and writes any mix of PNG frames with a caption log, a video with captions drawn in, and a
 * flight export. Renderer keeps the order the code needs: context current, session created,
 * description polled until loaded, camera placed, then drawing. It adds the time of each stage
 * into the RenderTimes handed back to the caller.
 */
#include "RenderJob.h"

#include "FlightExport.h"
#include "FrameCaptions.h"
#include "ProgressBar.h"
#include "VideoEncoder.h"
#include "VideoJoin.h"

#include "core/base/File.h"
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionSequence.h"
#include "core/scenario/TileManager.h"
#include "egl/headless/HeadlessFrame.h"
#include "egl/headless/PngWriter.h"

#include "vis/scenario/ScenarioSession.h"
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tamov::render {

namespace {

using Clock = std::chrono::steady_clock;

// Every message the viewer reports, as the page's "onlog" would show it.
class StreamLogger : public Logger {
public:
    explicit StreamLogger(std::ostream& out) : m_out(out) {}
    // Flushes after each message so the viewer's log shows up at once, between the lines written
    // to out.
    void notify(Level, const char* text) override { m_out << text << std::flush; }

private:
    std::ostream& m_out;
};

// The page over the picture: keeps every statement of the current frame for the caption file.
class RecordingOverlay : public HtmlOverlay {
public:
    // Width and height stay fixed at the picture size. statements is cleared by the sequence loop
    // before each frame, so it holds only that frame's appends, removals and scripts, each tagged
    // with its kind.
    RecordingOverlay(float width, float height) : m_width(width), m_height(height) {}
    void appendHtml(const char* html) override { statements.push_back(std::string("append ") + html); }
    void removeElement(const char* id) override { statements.push_back(std::string("remove ") + id); }
    void runScript(const char* script) override { statements.push_back(std::string("script ") + script); }
    float width() override { return m_width; }
    float height() override { return m_height; }

    std::vector<std::string> statements;

private:
    float m_width;
    float m_height;
};

class Renderer {
public:
    // Members start in declaration order, so m_frame, which owns the GL context, and m_overlay
    // exist before the session that is given the overlay's address is made in run.
    Renderer(const RenderOptions& options, std::ostream& out, Logger& log)
        : m_options(options), m_out(out), m_log(log),
          m_frame(options.width, options.height, egl::EglPbufferContext::Sampling::Preferred, log),
          m_overlay(static_cast<float>(options.width), static_cast<float>(options.height))
    {
    }
    // The destructor body runs before any member is destroyed, so the session's GL objects are
    // released while the frame's context still exists and is current.
    ~Renderer()
    {
        // GL objects go with the context current.
        if (m_session) {
            m_frame.context().makeCurrent();
            m_session.reset();
        }
    }

    RenderResult run()
    {
        if (!m_frame.isValid()) {
            m_out << "No OpenGL ES 2.0 context for a " << m_options.width << " x " << m_options.height << " picture.\n";
            return NotLoaded;
        }
        // Loading and a single view share this deadline, so the time spent loading counts against
        // the one view's time-out.
        m_deadline = deadlineFromNow();
        const auto start = Clock::now();
        m_frame.context().makeCurrent();
        m_session = std::make_unique<ScenarioSession>(
            std::make_unique<FileSysRRQ>(folderWithSeparator().c_str(), m_log), &m_overlay, m_log);
        m_manager = &m_session->manager();
        m_session->load();

        // Frames are drawn while the description is pending. If the deadline passes first, the
        // state is not Loaded and the job ends with NotLoaded.
        while (m_manager->loadState() == ScenarioManager::LoadState::DescriptionPending && Clock::now() < m_deadline)
            renderFrame();
        if (m_manager->loadState() != ScenarioManager::LoadState::Loaded) {
            m_out << "The scenario in " << m_options.scenario << " could not be loaded.\n";
            return NotLoaded;
        }
        const ScenarioInfo& info = m_manager->description();
        describe(info);
        if (!placeCamera(info))
            return BadArguments;

        if (m_options.sequence)
            return renderSequence(*m_options.sequence);

        // settle returns false at the deadline; the picture is still saved, and the run still
        // reports Rendered.
        const bool complete = settle(m_deadline);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (complete)
            m_out << "View complete after " << m_frames << " frames, " << seconds << " s.\n";
        else
            m_out << "Timed out after " << m_options.timeoutSeconds << " s: the view is incomplete.\n";
        if (!m_frame.savePng(m_options.out)) {
            m_out << "Cannot write " << m_options.out << ".\n";
            return WriteFailed;
        }
        m_out << "Wrote " << m_options.out << " (" << m_frame.width() << " x " << m_frame.height() << ").\n";
        return Rendered;
    }

private:
    // "scen" becomes "scen/", "scen/" stays as it is, and an empty folder gives "/".
    std::string folderWithSeparator() const
    {
        std::string folder = m_options.scenario;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }

    // Draws one frame at the picture's size and counts it in m_frames, which all reported draw
    // counts add up.
    void renderFrame()
    {
        m_frame.render([this](int width, int height) {
            m_session->frame(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        });
        ++m_frames;
    }

    // Frames until the view is complete, so that the picture kept shows everything; false at the
    // deadline.
    bool settle(Clock::time_point deadline)
    {
        // One render call lets the session draw as many frames as settling needs; the time spent
        // in the callback counts as drawing and the rest of the call as read-back. For example, a
        // 2.0 s call with 1.5 s of drawing adds 0.5 s of read-back.
        SettleResult settled;
        const auto start = Clock::now();
        double drawing = 0.0;
        m_frame.render([&](int width, int height) {
            const auto drawStart = Clock::now();
            settled = m_session->settle(deadline, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
            // The driver draws after the calls return: the drawing ends when it has finished.
            glFinish();
            drawing = secondsSince(drawStart);
        });
        m_times.drawing += drawing;
        m_times.readBack += secondsSince(start) - drawing;
        m_frames += static_cast<int>(settled.frames);
        return settled.complete();
    }

    static double secondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // A frame of a sequence gets the whole time-out of its own.
    Clock::time_point deadlineFromNow() const
    {
        // The time-out in seconds, possibly fractional such as 2.5, is converted to the steady
        // clock's ticks.
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_options.timeoutSeconds));
    }

    void describe(const ScenarioInfo& info)
    {
        // A scenario without a coordinate system reports "none".
        const char* cs = info.getCS();
        m_out << "Loaded " << m_options.scenario << ": version " << info.getVersion() << ", coordinate system "
              << (cs ? cs : "none") << ".\n";
        if (const TileManager* tiles = m_manager->tileGrid())
            m_out << "  " << tiles->rows() << " x " << tiles->cols() << " tiles of " << tiles->tileSize() << " m\n";
        for (unsigned int i = 0; i < m_manager->layers(); ++i)
            m_out << "  layer " << m_manager->layerName(i) << "\n";
        m_out << "  " << m_manager->sequences() << " show-motion sequences\n";
    }

    bool placeCamera(const ScenarioInfo& info)
    {
        Camera* camera = m_manager->camera();
        // The camera option is read as an eye at indices 0 to 2 and a look-at point at 3 to 5,
        // with z up. With neither option given, the camera is left as the scenario set it.
        if (m_options.camera) {
            const std::vector<float>& c = *m_options.camera;
            camera->setUp(glm::vec3(0, 0, 1));
            camera->setLookAt(glm::vec3(c[3], c[4], c[5]));
            camera->setEye(glm::vec3(c[0], c[1], c[2]));
        } else if (m_options.latLon) {
            if (!info.getCS()) {
                m_out << "--latlon needs a scenario with a coordinate system.\n";
                return false;
            }
            const std::vector<double>& ll = *m_options.latLon;
            double x = 0.0, y = 0.0;
            m_manager->latLon2scene(ll[0], ll[1], x, y);
            // The terrain arrives with the first frames after the description.
            for (int i = 0; i < 20 && !(m_manager->heightField() && m_manager->heightField()->valid()); ++i) {
                renderFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const HeightField* terrain = m_manager->heightField();
            const float ground = terrain && terrain->valid()
                                     ? terrain->query(static_cast<float>(x), static_cast<float>(y))
                                     : 0.0f;
            const float height = static_cast<float>(ll[2]);
            camera->setUp(glm::vec3(0, 0, 1));
            camera->setLookAt(glm::vec3(static_cast<float>(x), static_cast<float>(y), ground));
            // The eye sits height metres back along -y and height metres up, so it looks toward +y
            // at 45 degrees down: height 500 puts it at (x, y - 500, ground + 500).
            camera->setEye(glm::vec3(static_cast<float>(x), static_cast<float>(y) - height, ground + height));
        }
        return true;
    }

    RenderResult renderSequence(unsigned int index)
    {
        const ShowMotionSequence* sequence = m_manager->sequence(index);
        if (!sequence) {
            m_out << "The scenario has no show-motion sequence " << index << " (it has " << m_manager->sequences()
                  << ").\n";
            return BadArguments;
        }
        const bool pngs = !m_options.framesFolder.empty();
        std::ofstream captions;
        if (pngs) {
            captions.open(m_options.framesFolder + "/captions.txt");
            if (!captions) {
                m_out << "Cannot write into " << m_options.framesFolder << ".\n";
                return WriteFailed;
            }
        }
        std::unique_ptr<FlightRecorder> flight;
        if (!m_options.flightExport.empty())
            flight = std::make_unique<FlightRecorder>(*m_manager, m_session->queue());
        const double duration = sequence->duration();
        // There is always at least one frame, and a partial last one is rounded up: 10.2 s at 30
        // fps gives 306 frames.
        const int count = std::max(1, static_cast<int>(std::ceil(duration * m_options.fps)));
        // A part renders a block of the frames a single run would, at their own times.
        int first = 0;
        int end = count;
        // partIndex counts from 1. Each part ends where the next one starts, so the parts cover
        // every frame once: 306 frames in 4 parts give [0,76), [76,153), [153,229), [229,306). The
        // long long products keep count * partIndex from overflowing int.
        if (m_options.partCount) {
            const auto n = static_cast<long long>(m_options.partCount);
            first = static_cast<int>(count * static_cast<long long>(m_options.partIndex - 1) / n);
            end = static_cast<int>(count * static_cast<long long>(m_options.partIndex) / n);
        }
        VideoEncoder video;
        std::string error;
        // The page's overlay drawn into the frames: always in a video, in PNGs when asked.
        const bool drawOverlay = !m_options.video.empty() || m_options.captionFrames;
        FrameCaptions overlay;
        if (drawOverlay) {
            if (!overlay.load(m_options.font, error)) {
                m_out << "Cannot draw the captions: " << error << ".\n";
                return BadArguments;
            }
            overlay.setCredits(m_manager->description().getCredits());
        }
        std::vector<std::uint8_t> pixels;
        if (!m_options.video.empty() &&
            !video.open(m_options.video, m_frame.width(), m_frame.height(), m_options.fps, error)) {
            m_out << "Cannot make the video: " << error << ".\n";
            return WriteFailed;
        }
        // Frame lines for the PNGs; a bar (on a terminal) for a video, whose frames are many.
        std::unique_ptr<tools::ProgressBar> progress;
        // The bar counts only this part's frames, end - first.
        if (!pngs)
            progress = std::make_unique<tools::ProgressBar>("video", static_cast<std::size_t>(end - first), false);
        int incomplete = 0;
        double slowest = 0.0;
        const auto sequenceStart = Clock::now();
        for (int k = first; k < end; ++k) {
            // k is the global frame number, so a part's frames fall at the same times as in a
            // single run: frame 45 at 30 fps is t = 1.5 s.
            const double t = k / m_options.fps;
            // Paused, each frame shows exactly the time it is given, however long it takes to draw.
            m_session->showSequenceAt(index, static_cast<float>(t));
            // Cleared before settling so that captions.txt records only the statements this frame
            // caused.
            m_overlay.statements.clear();
            const int framesBefore = m_frames;
            const auto frameStart = Clock::now();
            // Each frame gets a fresh time-out, unlike the single view, which shares one with
            // loading.
            const bool complete = settle(deadlineFromNow());
            const double seconds = std::chrono::duration<double>(Clock::now() - frameStart).count();
            slowest = std::max(slowest, seconds);
            // Recorded after settling, so the camera and the tiles listed are those of the
            // finished frame.
            if (flight)
                flight->recordFrame(t);
            if (!complete)
                ++incomplete;
            // The overlay is drawn on this copy; a PNG without captionFrames reads the frame's
            // pixels again and so shows no captions.
            pixels = m_frame.pixels();
            auto stepStart = Clock::now();
            if (drawOverlay)
                overlay.draw(pixels, m_frame.width(), m_frame.height(), sequence, t);
            m_times.captions += secondsSince(stepStart);
            stepStart = Clock::now();
            if (!m_options.video.empty() && !video.addFrame(pixels.data(), error)) {
                m_out << "Cannot make the video: " << error << ".\n";
                return WriteFailed;
            }
            m_times.encoding += secondsSince(stepStart);
            ++m_times.frames;
            if (progress)
                progress->step();
            if (!pngs)
                continue;
            char line[160];
            std::snprintf(line, sizeof line, "frame %d (t = %.2f s): %s after %d draws, %.3f s\n", k, t,
                          complete ? "complete" : "TIMED OUT", m_frames - framesBefore, seconds);
            m_out << line;
            for (const std::string& statement : m_overlay.statements)
                captions << t << '\t' << statement << '\n';
            char name[32];
            // k is padded to five digits, e.g. 7 gives "/frame_00007.png"; since k is global, the
            // files of different parts do not share names.
            std::snprintf(name, sizeof name, "/frame_%05d.png", k);
            const auto pngStart = Clock::now();
            const bool written = host::PngWriter::write(
                m_options.framesFolder + name, m_frame.width(), m_frame.height(),
                (m_options.captionFrames ? pixels : m_frame.pixels()).data(), host::PngWriter::Channels::Bgra,
                host::PngWriter::Alpha::Opaque, m_log);
            m_times.png += secondsSince(pngStart);
            if (!written) {
                m_out << "Cannot write " << m_options.framesFolder << name << ".\n";
                return WriteFailed;
            }
        }
        // Ends the bar before the summary lines, so they do not mix with it.
        progress.reset();
        if (pngs)
            m_out << "Wrote " << end - first << " frames of sequence " << index << " (" << duration << " s at "
                  << m_options.fps << " fps) into " << m_options.framesFolder << "; captions in captions.txt.\n";
        if (!m_options.video.empty()) {
            const auto finishStart = Clock::now();
            if (!video.finish(error)) {
                m_out << "Cannot make the video: " << error << ".\n";
                return WriteFailed;
            }
            m_times.encoding += secondsSince(finishStart);
            m_out << "Wrote " << m_options.video << ": " << end - first << " frames of sequence " << index << ", "
                  << m_frame.width() << " x " << m_frame.height() << " at " << m_options.fps << " fps (" << duration
                  << " s).\n";
        }
        if (flight && !flight->write(m_options.flightExport, m_out))
            return WriteFailed;
        const double total = secondsSince(sequenceStart);
        m_times.wall = total;
        m_out << "Drawn in " << total << " s (" << m_frames << " draws in all); the slowest frame took " << slowest
              << " s.\n";
        // The real-time factor is seconds of flight over wall time: 306 frames at 30 fps, that is
        // 10.2 s, drawn in 20.4 s gives 0.50x.
        const RenderTimes& t = m_times;
        char split[256];
        std::snprintf(split, sizeof split,
                      "Time: drawing %.1f s, read-back %.1f s, captions %.1f s, encoding %.1f s, PNG %.1f s; "
                      "%.1f s of flight in %.1f s (%.2fx real time).\n",
                      t.drawing, t.readBack, t.captions, t.encoding, t.png, (end - first) / m_options.fps, total,
                      total > 0.0 ? (end - first) / m_options.fps / total : 0.0);
        m_out << split;
        if (incomplete)
            m_out << incomplete << " frames timed out before their view was complete (limit "
                  << m_options.timeoutSeconds << " s each).\n";
        // A failed write to captions.txt during the loop shows only here, and only when PNGs were
        // asked for.
        return !pngs || captions.good() ? Rendered : WriteFailed;
    }

public:
    const RenderTimes& times() const { return m_times; }

private:
    const RenderOptions& m_options;
    RenderTimes m_times;
    std::ostream& m_out;
    Logger& m_log;
    host::HeadlessFrame m_frame;
    RecordingOverlay m_overlay;
    std::unique_ptr<ScenarioSession> m_session;
    /// The session's.
    ScenarioManager* m_manager = nullptr;
    Clock::time_point m_deadline;
    int m_frames = 0;
};

} // namespace

RenderResult RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err, RenderTimes* times)
{
    // Joining needs no scenario or GL context and returns before either is checked or made.
    if (!options.joinedVideo.empty()) {
        std::string error;
        if (!JoinVideos(options.videoParts, options.joinedVideo, error)) {
            out << "Cannot join the videos: " << error << ".\n";
            return WriteFailed;
        }
        out << "Wrote " << options.joinedVideo << " from " << options.videoParts.size() << " parts.\n";
        return Rendered;
    }
    if (!File::IsDir(options.scenario.c_str())) {
        out << "No scenario folder " << options.scenario << ".\n";
        return NotLoaded;
    }
    StreamLogger logger(err);
    Renderer renderer(options, out, logger);
    const RenderResult result = renderer.run();
    // The times are copied whatever the result, so a failed run still reports the stages it got
    // through.
    if (times)
        *times = renderer.times();
    return result;
}

} // namespace tamov::render
