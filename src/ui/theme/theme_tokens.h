#pragma once
// Metrics and durations of the theme's components, in logical pixels and milliseconds: the one
// place screens and the application style read them from.

#include <chrono>

namespace fc::ui::tokens {

using std::chrono::milliseconds;

inline constexpr int kCardRadius = 12;
inline constexpr int kDialogRadius = 16;
inline constexpr int kDialogElevation = 8;
inline constexpr int kSheetTopRadius = 16;
inline constexpr int kMenuRadius = 12;
inline constexpr int kNoticeRadius = 8;
inline constexpr int kChipRadius = 8;
inline constexpr int kChipPaddingH = 8;
inline constexpr int kChipPaddingV = 2;
inline constexpr int kFieldRadius = 12;
inline constexpr int kFieldPadding = 14;
inline constexpr double kFieldBorder = 1.0;
inline constexpr double kFieldFocusBorder = 1.6;
inline constexpr int kButtonRadius = 8;
inline constexpr int kFilledPaddingH = 18, kFilledPaddingV = 14;
inline constexpr int kOutlinedPaddingH = 16, kOutlinedPaddingV = 12;
inline constexpr int kTextButtonPaddingH = 12, kTextButtonPaddingV = 8, kTextButtonMinSize = 48;
inline constexpr int kListRowRadius = 8;
inline constexpr int kSliderTrackHeight = 3;
inline constexpr int kSliderThumbRadius = 7;
inline constexpr int kSliderHaloRadius = 18;
inline constexpr int kTooltipRadius = 6;
inline constexpr int kTooltipPaddingH = 8, kTooltipPaddingV = 6, kTooltipTextSize = 12;
inline constexpr int kScrollBarThickness = 6, kScrollBarRadius = 8, kScrollBarMargin = 2;
inline constexpr double kScrollThumbOpacity = 0.6;
inline constexpr double kFocusHighlightOpacity = 0.28;
inline constexpr int kAppBarTitleSpacing = 16;
inline constexpr int kNavIconSize = 24;

inline constexpr milliseconds kTooltipDelay{400};
// The change from one seed's theme to the next, on an ease-in-out cubic curve.
inline constexpr milliseconds kThemeChangeDuration{700};
// Route transitions (in, out): a fade; a page sliding in from the right and a sheet rising from the
// bottom, both on an ease-out cubic curve.
inline constexpr milliseconds kRouteFadeDuration{220};
inline constexpr milliseconds kRouteSlideInDuration{260};
inline constexpr milliseconds kRouteSlideOutDuration{200};
inline constexpr milliseconds kRouteSheetInDuration{250};
inline constexpr milliseconds kRouteSheetOutDuration{200};

// The system text scale is honoured within these bounds.
inline constexpr double kMinTextScale = 1.0;
inline constexpr double kMaxTextScale = 2.0;

} // namespace fc::ui::tokens
