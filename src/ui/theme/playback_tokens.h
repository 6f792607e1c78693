#pragma once
// Metrics of the playback readouts (tempo readout, beat pulse, waveform scrub), in logical pixels:
// read by the widgets in ui/playback.

namespace fc::ui::tokens {

// Tempo readout: the box it is centred and scaled down in, the gap to the reset chip, the caption.
inline constexpr int kTempoBoxHeight = 48;
inline constexpr int kTempoChipGap = 8;
inline constexpr int kTempoCaptionGap = 4;
inline constexpr double kTempoCaptionLetterSpacing = 1.2;
inline constexpr int kTempoChipIconSize = 16;
inline constexpr int kTempoChipHeight = 32;
inline constexpr int kTempoChipPaddingH = 10;
inline constexpr int kTempoChipIconGap = 4;

// Beat pulse: the glow behind the pulsing content, and the peak scales the artwork passes.
inline constexpr double kPulseGlowOpacity = 0.24;
inline constexpr int kPulseGlowBlur = 20;
inline constexpr int kPulseGlowSpread = 2;
inline constexpr double kPulsePeakScaleLarge = 1.035; // artwork of 100 px or more
inline constexpr double kPulsePeakScaleSmall = 1.03;

// Waveform scrub: one bar every 3.5 px, 2 px strokes with round caps, never shorter than 2 px.
inline constexpr double kWaveformBarPitch = 3.5;
inline constexpr double kWaveformBarOffset = 1;
inline constexpr double kWaveformStroke = 2;
inline constexpr double kWaveformMinBar = 2;
inline constexpr int kWaveformRowHeight = 40;
inline constexpr double kWaveformPlayedDisabledOpacity = 0.5;
inline constexpr double kWaveformUnplayedOpacity = 0.28;

} // namespace fc::ui::tokens
