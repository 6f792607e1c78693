/*
 * Turns PCM bytes into samples, cuts them into frames and takes each frame through one of four
 * phases, tested in this order: warm-up, refractory, idle, and the wait that confirms a candidate.
 * addPcm16() keeps incomplete samples and frames between calls, so the verdicts do not depend on
 * how the stream was split. The noise floor and the short history of idle energies carry over from
 * frame to frame and decide what counts as loud and as quiet.
 */
#include "audio/breaks/clap_detector.h"

#include "util/log.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fc::audio {

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

ClapDetector::ClapDetector(std::function<void()> onClap)
    : m_onClap(std::move(onClap))
{
    m_buffer.reserve(2 * kFrameSamples);
}

void ClapDetector::addPcm16(const QByteArray& chunk)
{
    addPcm16(chunk.constData(), chunk.size());
}

void ClapDetector::addPcm16(const char* bytes, qsizetype size)
{
    qsizetype at = 0;
    // The kept byte is the low one, so it goes first in the pair; an empty chunk leaves it
    // waiting.
    if (m_pendingByte && size > 0) {
        const char pair[2] = {*m_pendingByte, bytes[0]};
        m_buffer.push_back(static_cast<float>(qFromLittleEndian<qint16>(pair)) / 32768.0f);
        m_pendingByte.reset();
        at = 1;
    }
    for (; at + 1 < size; at += 2)
        m_buffer.push_back(static_cast<float>(qFromLittleEndian<qint16>(bytes + at)) / 32768.0f);
    // Dropping an odd last byte would shift every later sample by one byte and turn the signal
    // into noise; it is the low byte of the next sample.
    if (at < size)
        m_pendingByte = bytes[at];

    // The clap callback may reset the detector (a listener started again); what was buffered
    // before that belongs to the old run.
    const std::uint64_t run = m_resets;
    // Frames are only counted off in the loop and erased together after it, so the remainder moves
    // to the front once per call. After a reset inside the callback the buffer is empty and this
    // count is stale, so the erase must not be reached.
    std::size_t consumed = 0;
    while (m_buffer.size() - consumed >= static_cast<std::size_t>(kFrameSamples)) {
        analyzeFrame(m_buffer.data() + consumed);
        if (run != m_resets)
            return;
        consumed += kFrameSamples;
    }
    if (consumed > 0)
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void ClapDetector::reset()
{
    ++m_resets;
    m_buffer.clear();
    m_pendingByte.reset();
    m_quietCount = 0;
    m_floor = kMinFloor;
    m_confirmLeft = -1;
    m_tailEnergy = 0;
    m_burstPeak = 0;
    m_warmUpLeft = kWarmUpFrames;
    m_refractoryLeft = 0;
    m_frameCounter = 0;
    m_levelPeakMax = 0;
    m_levelEnergyMax = 0;
    m_lastNearMissFrame = -kNearMissGapFrames;
}

void ClapDetector::analyzeFrame(const float* frame)
{
    double peak = 0;
    double sumSquares = 0;
    int crossings = 0;
    for (int i = 0; i < kFrameSamples; ++i) {
        const double v = frame[i];
        peak = std::max(peak, std::abs(v));
        sumSquares += v * v;
        // Zero counts as positive, so digital silence has no crossings. Passing kZcrNeeded takes
        // 31 of them: 31 / 256 is 0.121, while 30 / 256 is 0.117.
        if (i > 0 && ((frame[i - 1] >= 0) != (v >= 0)))
            ++crossings;
    }
    const double energy = sumSquares / kFrameSamples;
    const double zcr = static_cast<double>(crossings) / kFrameSamples;
    // Taken before this frame can move the floor, so a burst is not measured against a limit it
    // raised itself. At the lowest floor it is 0.0008 × 8 + 0.0008 = 0.0072.
    const double limit = threshold();

    ++m_frameCounter;
    m_levelPeakMax = std::max(m_levelPeakMax, peak);
    m_levelEnergyMax = std::max(m_levelEnergyMax, energy);
    if (m_frameCounter % kLevelLogFrames == 0) {
        log::line(QStringLiteral("[clap] level: peak=") + fixed(m_levelPeakMax, 3) + QStringLiteral(" (need > 0.18) energy=")
                  + fixed(m_levelEnergyMax, 5) + QStringLiteral(" (need > ") + fixed(limit, 5) + QStringLiteral(") floor=")
                  + fixed(m_floor, 5));
        m_levelPeakMax = 0;
        m_levelEnergyMax = 0;
    }

    // Warm-up frames do not enter the quiet history, so three idle frames must still follow them:
    // the earliest possible candidate is frame 26.
    if (m_warmUpLeft > 0) {
        --m_warmUpLeft;
        adaptFloor(energy);
        return;
    }
    if (m_refractoryLeft > 0) {
        --m_refractoryLeft;
        return;
    }

    if (m_confirmLeft < 0) {
        const bool loud = energy > limit;
        const bool sharp = peak > kPeakNeeded;
        const bool broadband = zcr > kZcrNeeded;
        const bool quiet = quietBefore();
        if (loud && sharp && broadband && quiet) {
            m_candidatePeak = peak;
            m_candidateEnergy = energy;
            m_candidateZcr = zcr;
            // The next eight frames count this down to 0 and return; the ninth takes it to -1 and
            // is judged.
            m_confirmLeft = kConfirmFrames;
            m_tailEnergy = energy;
            m_burstPeak = energy;
            return;
        }
        if (peak > kPeakNeeded * 0.4 && m_frameCounter - m_lastNearMissFrame >= kNearMissGapFrames) {
            m_lastNearMissFrame = m_frameCounter;
            QStringList failed;
            if (!sharp)
                failed << QStringLiteral("peak ") + fixed(peak, 3) + QStringLiteral(" \u2264 0.18 (TOO QUIET)");
            if (!loud)
                failed << QStringLiteral("energy ") + fixed(energy, 5) + QStringLiteral(" \u2264 ") + fixed(limit, 5);
            if (!broadband)
                failed << QStringLiteral("zcr ") + fixed(zcr, 3) + QStringLiteral(" \u2264 0.12 (narrowband/voiced)");
            if (!quiet)
                failed << QStringLiteral("not quiet before");
            log::line(QStringLiteral("[clap] near-miss: failed ") + failed.join(QStringLiteral(", ")));
        }
        // The frame joins the history only after quietBefore() has judged the ones before it. A
        // loud frame that failed another test is stored too, and can block candidates until it has
        // moved out.
        if (m_quietCount == static_cast<int>(m_quietHistory.size())) {
            std::shift_left(m_quietHistory.begin(), m_quietHistory.end(), 1);
            m_quietHistory.back() = energy;
        } else {
            m_quietHistory[static_cast<std::size_t>(m_quietCount++)] = energy;
        }
        adaptFloor(energy);
        return;
    }

    m_tailEnergy = energy;
    // The loudest frame may come after the candidate: energies of 0.02 and then 0.05 give a limit
    // of 0.4 × 0.05 = 0.02.
    m_burstPeak = std::max(m_burstPeak, energy);
    if (--m_confirmLeft >= 0)
        return;
    const double sustainLimit = kSustainRatio * m_burstPeak;
    if (m_tailEnergy > sustainLimit) {
        log::line(QStringLiteral("[clap] candidate rejected: energy sustained past the confirm window (speech-like), peak was ")
                  + fixed(m_candidatePeak, 3) + QStringLiteral(", tail ") + fixed(m_tailEnergy, 5) + QStringLiteral(" still above ")
                  + fixed(sustainLimit, 5) + QStringLiteral(" (0.4\u00d7 the burst peak ") + fixed(m_burstPeak, 5)
                  + QStringLiteral(")"));
        endBurst();
        return;
    }
    const double tail = m_tailEnergy;
    endBurst();
    m_refractoryLeft = kRefractoryFrames;
    log::line(QStringLiteral("[clap] DETECTED peak=") + fixed(m_candidatePeak, 3) + QStringLiteral(" energy=")
              + fixed(m_candidateEnergy, 5) + QStringLiteral(" zcr=") + fixed(m_candidateZcr, 3) + QStringLiteral(" tail=")
              + fixed(tail, 5));
    // Comes last, with the refractory count already set, so nothing here overwrites what a reset()
    // in the callback has done.
    if (m_onClap)
        m_onClap();
}

// False until three idle frames are stored. The bar is half the threshold as it stands now, not as
// it stood when those frames came: 0.0036 at the lowest floor.
bool ClapDetector::quietBefore() const
{
    if (m_quietCount < static_cast<int>(m_quietHistory.size()))
        return false;
    const double quietLimit = threshold() * 0.5;
    return std::all_of(m_quietHistory.begin(), m_quietHistory.end(), [&](double e) { return e <= quietLimit; });
}

// With the count at 0, three new idle frames are needed before another candidate; after a
// rejection this is the only pause.
void ClapDetector::endBurst()
{
    m_confirmLeft = -1;
    m_tailEnergy = 0;
    m_burstPeak = 0;
    m_quietCount = 0;
}

// Moves the floor a twentieth of the way to the energy: from 0.0008, an energy of 0.01 gives
// 0.00076 + 0.0005 = 0.00126.
void ClapDetector::adaptFloor(double energy)
{
    m_floor = std::max(m_floor * 0.95 + energy * 0.05, kMinFloor);
}

} // namespace fc::audio
