#pragma once

#include <QColor>
#include <QFont>

// The agent's look in one place: every colour, radius, type size, spacing step and motion time the windows use. The
// windows are dark, quiet surfaces with one violet accent, so they sit beside any application's theme.
namespace quillet::dictate::design {

// sRGB components in 0...1 and an opacity.
struct Colour {
  float red;
  float green;
  float blue;
  float alpha = 1.0F;

  [[nodiscard]] QColor toQColor() const { return QColor::fromRgbF(red, green, blue, alpha); }
  [[nodiscard]] Colour withAlpha(float newAlpha) const { return {red, green, blue, newAlpha}; }
};

namespace colour {
// The brand accent of the capsule and every primary action.
inline constexpr Colour brand{0.635F, 0.349F, 1.0F};
inline constexpr Colour brandPressed{0.53F, 0.27F, 0.89F};
// Window surfaces: the card and the HUD, a raised control on them, and the hairline around both.
inline constexpr Colour surface{0.086F, 0.078F, 0.11F, 0.97F};
inline constexpr Colour surfaceRaised{0.149F, 0.137F, 0.184F};
inline constexpr Colour surfaceHover{0.196F, 0.180F, 0.243F};
inline constexpr Colour hairline{1.0F, 1.0F, 1.0F, 0.09F};
inline constexpr Colour textPrimary{0.957F, 0.949F, 0.973F};
inline constexpr Colour textSecondary{0.957F, 0.949F, 0.973F, 0.64F};
inline constexpr Colour textTertiary{0.957F, 0.949F, 0.973F, 0.42F};
inline constexpr Colour danger{1.0F, 0.388F, 0.424F};
inline constexpr Colour success{0.243F, 0.851F, 0.529F};
inline constexpr Colour warning{1.0F, 0.757F, 0.278F};
// The no-target prompt: a dark translucent plate with white text.
inline constexpr Colour promptPlate{0.067F, 0.063F, 0.086F, 0.88F};
// The grammar pill's microphone while it records.
inline constexpr Colour recording{1.0F, 0.310F, 0.369F};
}  // namespace colour

namespace radius {
inline constexpr double card = 24;
inline constexpr double hud = 18;
inline constexpr double prompt = 14;
inline constexpr double control = 10;
inline constexpr double chip = 8;
}  // namespace radius

// Point sizes and weights of the type scale.
struct TypeStyle {
  double pointSize;
  QFont::Weight weight;
};

namespace type {
inline constexpr TypeStyle caption{10.5, QFont::Normal};
inline constexpr TypeStyle label{11.5, QFont::Medium};
inline constexpr TypeStyle body{13, QFont::Normal};
inline constexpr TypeStyle bodyMedium{13, QFont::Medium};
inline constexpr TypeStyle bodyStrong{13, QFont::DemiBold};
inline constexpr TypeStyle title{16, QFont::DemiBold};
inline constexpr TypeStyle display{21, QFont::DemiBold};
}  // namespace type

// The one font of the windows in a type style.
[[nodiscard]] inline QFont font(TypeStyle style) {
  QFont result;
  result.setPointSizeF(style.pointSize);
  result.setWeight(style.weight);
  return result;
}

// Multiples of a 4-point grid.
namespace spacing {
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int s = 8;
inline constexpr int m = 12;
inline constexpr int l = 16;
inline constexpr int xl = 24;
inline constexpr int xxl = 32;
}  // namespace spacing

namespace control {
inline constexpr int height = 32;
inline constexpr int roundButton = 44;
inline constexpr int iconStroke = 2;
}  // namespace control

namespace glow {
// The soft light around the card, drawn only where the window can be translucent.
inline constexpr double blurRadius = 26;
inline constexpr float opacity = 0.42F;
}  // namespace glow

// Seconds.
namespace motion {
inline constexpr double appear = 0.18;
// Shorter than the capsule's 0.55 s wait before it goes, so the fade always finishes on screen.
inline constexpr double disappear = 0.45;
inline constexpr double loaderPeriod = 1.1;
inline constexpr double framesPerSecond = 60;
}  // namespace motion

}  // namespace quillet::dictate::design
