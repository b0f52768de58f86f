#pragma once

namespace eng {

class AudioRenderer;

// Where mixed sound goes. A real-time backend pulls blocks from the renderer
// on its own thread; the others render on the main thread, if at all.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;

    // Sets the renderer's rate and begins pulling. False when it cannot start.
    virtual bool Start(AudioRenderer& renderer) = 0;
    virtual void Stop() = 0;
    virtual int SampleRate() const = 0;
    // True when Render runs on a thread of the backend's own.
    virtual bool IsRealtime() const = 0;

    // Main thread, once a frame, with the frame's real time.
    virtual void Advance(float /*realSeconds*/) {}
    // Keeps the backend's thread out of the renderer between the two calls
    // (an offline render on the main thread while a device is open).
    virtual void Lock() {}
    virtual void Unlock() {}
};

} // namespace eng
