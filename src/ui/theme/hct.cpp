/*
 * Converts packed ARGB colours to CAM16 hue and chroma with CIE L* as the tone, and back, and
 * builds hue harmonising and tone contrast on top. hctFromArgb runs the colour model forwards.
 * argbFromHct runs it backwards: findResultByJ iterates towards the exact colour, and when it
 * reports none, bisectToLimit searches the edge of the RGB cube at the same luminance. Both
 * directions use one set of viewing conditions, computed on first use and then kept. Linear
 * channels and luminance Y run from 0 to 100, and hues are radians inside the solver but degrees
 * outside it.
 */
#include "ui/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// The arithmetic below keeps the published algorithm's order of operations on purpose: the golden
// tests compare rounded 8-bit channels, and a reordered sum can move a value across a rounding edge.

namespace fc::ui {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// Linear sRGB (0..100) to CIE XYZ, D65.
constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

// The solver works in linear RGB scaled by the default viewing conditions' discounting; these are
// the CAM16 matrices folded together with those factors.
constexpr Mat3 kScaledDiscountFromLinrgb{{{0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
                                          {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
                                          {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076}}};
constexpr Mat3 kLinrgbFromScaledDiscount{{{1373.2198709594231, -1100.4251190754821, -7.278681089101213},
                                          {-271.815969077903, 559.6580465940733, -32.46047482791194},
                                          {1.9622899599665666, -57.173814538844006, 308.7233197812385}}};
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Matrix times column vector, although the vector comes first: each result is the dot product of
// `row` with one row of `m`.
Vec3 multiply(const Vec3& row, const Mat3& m)
{
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

double labF(double t)
{
    // The cube root is too steep near zero, so a straight line takes over below `e`. The two meet
    // there: kappa * e is 8, and (8 + 16) / 116 equals the cube root of `e`, about 0.2069.
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    // Cubing first lets the test use the same threshold as labF, so each branch undoes its
    // counterpart.
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// 8-bit channel to linear 0..100.
double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Linear 0..100 to the 8-bit scale, unrounded and unclamped.
double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return d * 255.0;
}

int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // The clamp matters because the solver accepts channels a little above 100, which would
    // otherwise spill past 255.
    return static_cast<int>(std::clamp(roundHalfUp(d * 255.0), 0.0, 255.0));
}

quint32 argbFromRgb(int r, int g, int b)
{
    return 0xFF000000u | (quint32(r & 255) << 16) | (quint32(g & 255) << 8) | quint32(b & 255);
}

quint32 argbFromLinrgb(const Vec3& linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

quint32 argbFromLstar(double lstar)
{
    // One value serves all three channels because the luminance weights sum to 1, so a grey's Y
    // equals its linear channel. Tone 50 has Y of about 18.42, which becomes 119.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

// The CAM16 viewing conditions every HCT value is defined under.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;
};

ViewingConditions makeDefaultViewingConditions()
{
    const Vec3& xyz = kWhitePointD65;
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    // The surround of 2.0 makes `f` 1.0, so the first branch applies and `c` comes out at 0.69.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // `d` is the degree of adaptation to the white point. At 1 each factor would scale white's
    // response to 100; at 0 the factors would be 1 and leave colours as they are.
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / xyz[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 rgbAFactors{std::pow((fl * rgbD[0] * rW) / 100.0, 0.42), std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                           std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    const Vec3 rgbA{(400.0 * rgbAFactors[0]) / (rgbAFactors[0] + 27.13), (400.0 * rgbAFactors[1]) / (rgbAFactors[1] + 27.13),
                    (400.0 * rgbAFactors[2]) / (rgbAFactors[2] + 27.13)};
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // The fields are filled by position: `nbb` serves as both nbb and ncb, and `f` is stored as
    // nc. Reordering the struct's doubles would still compile but mix them up.
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

const ViewingConditions& viewingConditions()
{
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe.
    static const ViewingConditions vc = makeDefaultViewingConditions();
    return vc;
}

// ---- The solver: HCT to the in-gamut colour of that hue and tone ----

// The planes between neighbouring 8-bit values, in linear 0..100: where a channel's rounding changes.
const std::array<double, 255>& criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Plane i lies halfway between the 8-bit values i and i + 1, so 255 planes separate
            // the 256 values.
            const double normalized = (i + 0.5) / 255.0;
            p[std::size_t(i)] = normalized <= 0.04045 ? normalized / 12.92 * 100.0
                                                      : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

// Four whole turns are added first because std::fmod keeps the sign of its dividend. The result is
// therefore in 0..2 pi for angles down to -8 pi, which covers the hue differences taken here.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

double chromaticAdaptation(double component)
{
    // The power is taken of the absolute value and the sign put back afterwards, since a negative
    // base with a fractional exponent gives NaN. The result stays within -400..400.
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    // Solves y = 400 * af / (af + 27.13) for af. An input beyond 400 would make the quotient
    // negative and the power below NaN, so it is held at 0.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb)
{
    // The matrix already contains the viewing conditions' factors, so the adaptation curve can be
    // applied straight away. The hue returned is in -pi..pi, unlike the solver's target of 0..2
    // pi; areInCyclicOrder evens that out.
    const Vec3 scaledDiscount = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaledDiscount[0]);
    const double gA = chromaticAdaptation(scaledDiscount[1]);
    const double bA = chromaticAdaptation(scaledDiscount[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c)
{
    // True when turning upwards from `a` meets `b` before `c`, across the wrap as well: for 6, 0.1
    // and 1 the turns are about 0.38 and 1.28. When `a` equals `c` the right side is 0 and the
    // answer is false.
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, std::size_t axis)
{
    // Divides by the distance along `axis`, so the two points must differ there; bisectToLimit
    // skips an axis on which they are equal.
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th of the 12 edges of the RGB cube intersected with the plane of luminance y; x < 0 when
// that edge does not meet the plane.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    // Each group of four edges runs along one axis, and n % 4 picks the corner of the other two:
    // (0, 0), (0, 100), (100, 0), (100, 100). For y = 18.42, edge 0 gives r of about 86.6 and is
    // kept, while edge 2, with g at 100, gives a negative r and is dropped.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    constexpr Vec3 none{-1.0, -1.0, -1.0};
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : none;
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : none;
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : none;
}

// The edge of the constant-luminance polygon that the target hue crosses.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            // The first vertex found serves as both ends, a span that stands for the whole circle
            // of hues.
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // With both ends on one vertex the order test is always false, so `uncut` lets the second
        // vertex through to make the first cut. After that, only vertices whose hue lies between
        // the ends can narrow the span.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            // Keeps the half that holds the target, so the target hue stays between `leftHue` and
            // `rightHue`.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    const auto& planes = criticalPlanes();
    // Narrows the segment one channel at a time until its ends are at most one rounding plane
    // apart on that channel. Ends moved for one axis carry over to the next, and `leftHue` has to
    // follow `left` each time.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane = -1;
        int rPlane = 255;
        if (left[axis] < right[axis]) {
            // Rounds outwards so that the planes enclose the segment: 8-bit positions 100.2 and
            // 130.7 give planes 99 (at 99.5) and 131 (at 131.5). The other branch mirrors this for
            // a falling channel.
            lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Eight halvings are enough to bring the widest span, 256 planes from -1 to 255, down to
        // 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            // The ends may be -1 or 255, outside the table, but with a gap of at least 2 the
            // middle lies strictly between them and is a valid index.
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, planes[std::size_t(mPlane)], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Newton's method on J for the exact hue and chroma; 0 when the colour is out of gamut.
quint32 findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions& vc = viewingConditions();
    // A starting guess from the luminance alone: y = 18.42 starts at about 47.2. The rounds below
    // correct it.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // A `j` of 0 would divide by zero here. A zero chroma makes `t`, and with it `a` and `b`,
        // zero.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        // Undoes the last steps of hctFromArgb: `tInnerCoeff` is the reciprocal of the factor used
        // there, and 1 / 0.9 reverses its exponent.
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // `gamma` is the distance from grey that yields `t` at this hue, so `a` and `b` are its
        // two components along the hue's direction.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        // A negative channel means that no RGB colour matches. Returning 0 cannot be mistaken for
        // a result, since argbFromRgb sets the alpha to 255.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // Accepts a luminance within 0.002 of the target, or whatever the fifth round reached.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The margin of 0.01 lets rounding noise at the top of the range pass; delinearized
            // clamps it.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton step that treats luminance as growing with the square of `j`, which makes the
        // slope 2 * fnj / j. With `j` 50, `fnj` 20 and `y` 18 the next `j` is 50 - 2 * 50 / 40 =
        // 47.5.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

} // namespace

double roundHalfUp(double x)
{
    const double f = std::floor(x);
    // Halves go up for negative numbers too: -2.5 becomes -2, where std::round would give -3.
    return x - f >= 0.5 ? f + 1 : f;
}

double sanitizeDegrees(double degrees)
{
    // std::fmod leaves a negative angle negative, so a turn is added: -30 becomes 330.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// The shorter way round the circle, for two hues in 0..360: 350 and 10 give 180 - |340 - 180| =
// 20.
double differenceDegrees(double a, double b) { return 180.0 - std::abs(std::abs(a - b) - 180.0); }

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(quint32 argb)
{
    const Vec3 linear{linearized(int((argb >> 16) & 255)), linearized(int((argb >> 8) & 255)), linearized(int(argb & 255))};
    // Only Y is needed for the tone. The alpha byte is ignored.
    const double y = multiply(linear, kSrgbToXyz)[1];
    return 116.0 * labF(y / 100.0) - 16.0;
}

Hct hctFromArgb(quint32 argb)
{
    const ViewingConditions& vc = viewingConditions();
    const double redL = linearized(int((argb >> 16) & 255));
    const double greenL = linearized(int((argb >> 8) & 255));
    const double blueL = linearized(int(argb & 255));
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // The absolute value keeps the base of the fractional power from being negative; the sign
    // returns when the response is formed below.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = (std::atan2(b, a) * 180.0) / kPi;
    // std::atan2 gives -180..180 degrees, moved here into 0..360.
    const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * kPi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    // The tone is L* and not the model's own lightness `j`, which only scales the chroma. That is
    // why contrast can be worked out from tones alone.
    return {hue, chroma, lstarFromArgb(argb)};
}

quint32 argbFromHct(double hue, double chroma, double tone)
{
    // Hue means nothing without chroma, and at either end of the tone scale only black or white is
    // left. Returning early also keeps `y` away from 0, by which the solver would divide.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180 * kPi;
    const double y = yFromLstar(tone);
    if (const quint32 exact = findResultByJ(hueRadians, chroma, y); exact != 0)
        return exact;
    // The colour does not fit into RGB at this chroma. The fallback holds hue and luminance and
    // gives up chroma, so reading the result back can show less chroma than was asked for.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

quint32 harmonize(quint32 design, quint32 source)
{
    const Hct from = hctFromArgb(design);
    const Hct to = hctFromArgb(source);
    // Turns half of the way towards the source, but at most 15 degrees: hues 20 and 100 differ by
    // 80, half is 40, so the turn is 15 and the new hue 35.
    const double rotation = std::min(differenceDegrees(from.hue, to.hue) * 0.5, 15.0);
    // Picks the shorter direction: from 20 to 350 the upward turn is 330, more than 180, so the
    // hue goes down.
    const double direction = sanitizeDegrees(to.hue - from.hue) <= 180.0 ? 1.0 : -1.0;
    // Chroma and tone are the design colour's own, so its lightness against other colours stays
    // about the same.
    return argbFromHct(sanitizeDegrees(from.hue + rotation * direction), from.chroma, from.tone);
}

namespace tone_contrast {

namespace {
double ratioOfYs(double y1, double y2)
{
    const double lighterY = y1 > y2 ? y1 : y2;
    const double darkerY = lighterY == y2 ? y1 : y2;
    // With Y in 0..100 the offset is 5, where a 0..1 scale uses 0.05. White on black gives 105 / 5
    // = 21, the highest ratio, and equal values give 1.
    return (lighterY + 5.0) / (darkerY + 5.0);
}
} // namespace

double ratioOfTones(double toneA, double toneB)
{
    return ratioOfYs(yFromLstar(std::clamp(toneA, 0.0, 100.0)), yFromLstar(std::clamp(toneB, 0.0, 100.0)));
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    // The contrast formula solved for the lighter side. Tone 50 has Y 18.42, so a ratio of 3 needs
    // 3 * 23.42 - 5 = 65.26, which is tone 84.6, or about 85.0 with the margin below.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04)
        return -1;
    // The extra 0.4 leaves room for the rounding to 8-bit channels, which could otherwise take the
    // pair just under the ratio.
    const double result = lstarFromY(lightY) + 0.4;
    // A tone above 100 does not exist, so -1 reports that nothing lighter reaches the ratio.
    return result < 0 || result > 100 ? -1 : result;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    // The same formula solved for the darker side. Tone 50 at ratio 4.5 needs Y of about 0.20,
    // tone 1.8, less the margin 1.4. At ratio 5 it would need a negative Y, whose tone is negative
    // too, so the result is -1.
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04)
        return -1;
    const double result = lstarFromY(darkY) - 0.4;
    return result < 0 || result > 100 ? -1 : result;
}

double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    // Turns the -1 of lighter into white, so the caller gets a usable tone, though the pair may
    // then fall short of `ratio`.
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    // Black stands in when darker finds nothing, with the same limit on the contrast reached.
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace tone_contrast

} // namespace fc::ui
