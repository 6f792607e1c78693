#pragma once
// ClapDetector: recognises one hand clap in a stream of 16 kHz mono samples.
//
// A clap is a single sharp, broadband burst after a quiet moment that dies away quickly. The stream
// is cut into frames of 256 samples (16 ms) without overlap; each frame gives its peak, its energy
// (mean square) and its zero-crossing rate. A frame becomes a candidate when it is loud against the
// learnt noise floor, has a high peak and many zero crossings (noise-like rather than voiced) and
// the three idle frames before it were quiet. The ninth frame after the candidate decides: if the
// energy is still above 0.4 × the burst's peak energy the sound was sustained (speech, music) and
// is rejected; otherwise it is a clap, and the next 25 frames (400 ms) are ignored so an echo or a
// second clap right after does not count again. The first 22 frames after a reset (352 ms) only
// learn the floor, so the click of the microphone opening is never taken for a clap.
//
// The floor follows idle frames only (warm-up and idle non-candidates), never a burst.
// Chunks may have any length, odd ones too: a byte left over at the end of a chunk is the first
// byte of the next chunk's first sample.
//
// Single-threaded: chunks come from the UI event loop, and the callback runs inside addPcm16().

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fc::audio {

class ClapDetector {
public:
    static constexpr int kFrameSamples = 256;
    static constexpr int kSampleRate = 16'000;
    static constexpr double kMinFloor = 0.0008;
    static constexpr double kFloorFactor = 8.0;
    static constexpr double kPeakNeeded = 0.18;
    static constexpr double kZcrNeeded = 0.12;
    static constexpr double kSustainRatio = 0.4;
    static constexpr int kConfirmFrames = 8;
    static constexpr int kWarmUpFrames = 22;
    static constexpr int kRefractoryFrames = 25;
    static constexpr int kLevelLogFrames = 62;
    static constexpr int kNearMissGapFrames = 31;

    explicit ClapDetector(std::function<void()> onClap);

    // Appends 16-bit little-endian samples and analyses every whole frame they complete.
    void addPcm16(const QByteArray& chunk);
    void addPcm16(const char* bytes, qsizetype size);
    // Back to the start: empty buffer, fresh floor, warm-up again.
    void reset();

    // Samples waiting for the next frame, and frames analysed since the last reset.
    const std::vector<float>& bufferedSamples() const { return m_buffer; }
    std::int64_t framesAnalysed() const { return m_frameCounter; }
    double noiseFloor() const { return m_floor; }

private:
    void analyzeFrame(const float* frame);
    bool quietBefore() const;
    void endBurst();
    void adaptFloor(double energy);
    double threshold() const { return m_floor * kFloorFactor + kMinFloor; }

    std::function<void()> m_onClap;
    std::vector<float> m_buffer;
    double m_floor = kMinFloor;
    std::array<double, 3> m_quietHistory{};
    int m_quietCount = 0;
    int m_confirmLeft = -1;
    double m_tailEnergy = 0;
    double m_burstPeak = 0;
    int m_warmUpLeft = kWarmUpFrames;
    int m_refractoryLeft = 0;
    std::int64_t m_frameCounter = 0;
    double m_levelPeakMax = 0;
    double m_levelEnergyMax = 0;
    std::int64_t m_lastNearMissFrame = -kNearMissGapFrames;
    double m_candidatePeak = 0;
    double m_candidateEnergy = 0;
    double m_candidateZcr = 0;
    // The first byte of a sample whose second byte is still to come.
    std::optional<char> m_pendingByte;
    std::uint64_t m_resets = 0;
};

} // namespace fc::audio
