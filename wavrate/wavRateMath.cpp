// The elementary functions of wavRateMath.h: argument reduction by exact
// steps, then a series short enough that its last term lies below the
// double's last bit. Only + - * / and sqrt are used (never the C
// library's elementary functions, never a fused multiply-add: the build
// turns contraction off), so each result is the same bits wherever duvox
// runs. The constants are the exact values split into a double and the
// rest (hi + lo), written as hexadecimal floats.
#include "wavrate/wavRateMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ln 2 with its first 32 bits in kLn2Hi, so that k * kLn2Hi is exact for
// any exponent k of a double.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// pi/2 in three parts of 33 bits and the rest: n * part is exact for the
// multiples of pi/2 that the reduction takes away (n below 2^20).
constexpr double kPio2A = 0x1.921fb544p+0;
constexpr double kPio2B = 0x1.0b4611a6p-34;
constexpr double kPio2C = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPio2Hi = 0x1.921fb54442d18p+0;
constexpr double kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
// atan(k/8), k = 0..8.
constexpr double kAtanHi[9] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};
constexpr double kAtanLo[9] = {
    0.0,
    -0x1.cd37686760c17p-59,
    0x1.8ab6e3cf7afbdp-57,
    -0x1.c63aae6f6e918p-56,
    0x1.a2b7f222f65e2p-56,
    -0x1.928df287a668fp-58,
    0x1.2419a87f2a458p-56,
    -0x1.8c34d25aadef6p-56,
    0x1.1a62633145c07p-55,
};

std::uint64_t wavBitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double wavDoubleOf(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// 2^k for k from -1022 to 1023, built from its bits.
double wavPow2(int k) {
  return wavDoubleOf(static_cast<std::uint64_t>(k + 1023) << 52);
}

// The nearest whole number to x (|x| below 2^52), ties away from zero;
// exact arithmetic only.
double wavNearest(double x) { return std::floor(x + 0.5); }

// sin r and cos r for |r| <= pi/4: their Taylor series to r^17 and r^18,
// whose next terms are below 2^-60 of the result.
double wavSinKernel(double r) {
  const double z = r * r;
  const double p =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 +
                z * (1.0 / 362880 +
                     z * (-1.0 / 39916800 +
                          z * (1.0 / 6227020800 +
                               z * (-1.0 / 1307674368000 +
                                    z * (1.0 / 355687428096000)))))));
  return r + r * z * p;
}

double wavCosKernel(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24 +
      z * (-1.0 / 720 +
           z * (1.0 / 40320 +
                z * (-1.0 / 3628800 +
                     z * (1.0 / 479001600 +
                          z * (-1.0 / 87178291200 +
                               z * (1.0 / 20922789888000 +
                                    z * (-1.0 / 6402373705728000)))))));
  // 1 - z/2 with the rounding of the subtraction carried into the rest.
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  return w + (((1.0 - w) - half) + z * z * p);
}

// sin x (cosine false) or cos x: x less the nearest multiple n of pi/2,
// then the kernel that quadrant needs.
double wavSinCos(double x, bool cosine) {
  if (!std::isfinite(x)) return kNan;
  const double n = wavNearest(x * kTwoOverPi);
  const double r = ((x - n * kPio2A) - n * kPio2B) - n * kPio2C;
  // n modulo 4, exactly, for either sign.
  double quadrant = n - 4.0 * std::floor(n * 0.25);
  if (cosine) quadrant += 1.0;
  if (quadrant >= 4.0) quadrant -= 4.0;
  if (quadrant == 0.0) return wavSinKernel(r);
  if (quadrant == 1.0) return wavCosKernel(r);
  if (quadrant == 2.0) return -wavSinKernel(r);
  return -wavCosKernel(r);
}

}  // namespace

extern "C" {

double wavMathSin(double x) {
  // Small arguments as they are, the sign of zero kept.
  if (std::fabs(x) < 0x1p-27) return x;
  return wavSinCos(x, false);
}

double wavMathCos(double x) { return wavSinCos(x, true); }

double wavMathExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return kInf;
  if (x < -745.1332191019412) return 0.0;
  // x = k ln 2 + r with |r| <= ln 2 / 2; k * kLn2Hi is exact.
  const double k = wavNearest(x * kInvLn2);
  const double hi = x - k * kLn2Hi;
  const double lo = k * kLn2Lo;
  const double r = hi - lo;
  // e^r - 1 - r by its Taylor series to r^13.
  const double p =
      r * r *
      (1.0 / 2 +
       r * (1.0 / 6 +
            r * (1.0 / 24 +
                 r * (1.0 / 120 +
                      r * (1.0 / 720 +
                           r * (1.0 / 5040 +
                                r * (1.0 / 40320 +
                                     r * (1.0 / 362880 +
                                          r * (1.0 / 3628800 +
                                               r * (1.0 / 39916800 +
                                                    r * (1.0 / 479001600 +
                                                         r * (1.0 /
                                                              6227020800))))))))))));
  const double y = 1.0 + (hi - (lo - p));
  // y * 2^k, in two steps where 2^k alone is not a normal double.
  const int e = static_cast<int>(k);
  if (e > 1023) return y * wavPow2(1023) * 2.0;
  if (e < -1021) return y * wavPow2(e + 1000) * wavPow2(-1000);
  return y * wavPow2(e);
}

double wavMathLog(double x) {
  if (std::isnan(x)) return x;
  if (x < 0.0) return kNan;
  if (x == 0.0) return -kInf;
  if (x == kInf) return x;
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)].
  int e = 0;
  std::uint64_t bits = wavBitsOf(x);
  if (bits < (std::uint64_t{1} << 52)) {  // subnormal
    bits = wavBitsOf(x * 0x1p54);
    e = -54;
  }
  e += static_cast<int>(bits >> 52) - 1023;
  double m = wavDoubleOf((bits & ((std::uint64_t{1} << 52) - 1)) |
                         (std::uint64_t{1023} << 52));
  if (m > kSqrt2) {
    m *= 0.5;
    e += 1;
  }
  // log m = log(1 + f) = 2 atanh s, s = f / (2 + f), |s| < 0.1716: the
  // series of 2 atanh s less 2s, to s^25.
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double series =
      z *
      (2.0 / 3 +
       z * (2.0 / 5 +
            z * (2.0 / 7 +
                 z * (2.0 / 9 +
                      z * (2.0 / 11 +
                           z * (2.0 / 13 +
                                z * (2.0 / 15 +
                                     z * (2.0 / 17 +
                                          z * (2.0 / 19 +
                                               z * (2.0 / 21 +
                                                    z * (2.0 / 23 +
                                                         z * (2.0 /
                                                              25))))))))))));
  // log(1 + f) = f - (f^2/2 - s (f^2/2 + series)): f is exact, the rest
  // small.
  const double half = 0.5 * f * f;
  const double ef = e;
  return ef * kLn2Hi - ((half - (s * (half + series) + ef * kLn2Lo)) - f);
}

double wavMathLog10(double x) { return wavMathLog(x) * kInvLn10; }

double wavMathPow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return kNan;
  // Whole powers up to 64 by repeated squaring: exact where the result is
  // a double (2^10, say).
  if (std::floor(y) == y && std::fabs(y) <= 64.0) {
    double result = 1.0;
    double square = x;
    for (int n = static_cast<int>(std::fabs(y)); n > 0; n >>= 1) {
      if (n & 1) result *= square;
      square *= square;
    }
    return y < 0.0 ? 1.0 / result : result;
  }
  if (x == 0.0) return y > 0.0 ? 0.0 : kInf;
  if (x < 0.0) {
    // Defined for whole powers only; odd ones keep the sign.
    if (std::floor(y) != y) return kNan;
    const double r = wavMathExp(y * wavMathLog(-x));
    const bool odd = std::fabs(y) < 0x1p53 && std::floor(y * 0.5) * 2.0 != y;
    return odd ? -r : r;
  }
  return wavMathExp(y * wavMathLog(x));
}

double wavMathAtan(double x) {
  if (std::isnan(x)) return x;
  const bool negative = x < 0.0;
  double a = std::fabs(x);
  const bool inverse = a > 1.0;
  if (inverse) a = 1.0 / a;
  // atan a = atan c + atan t, c = k/8 the nearest eighth, t = (a - c) /
  // (1 + a c), |t| <= 1/16: its series to t^17.
  const int k = static_cast<int>(a * 8.0 + 0.5);
  const double c = k / 8.0;
  const double t = (a - c) / (1.0 + a * c);
  const double z = t * t;
  const double p =
      -1.0 / 3 +
      z * (1.0 / 5 +
           z * (-1.0 / 7 +
                z * (1.0 / 9 +
                     z * (-1.0 / 11 +
                          z * (1.0 / 13 + z * (-1.0 / 15 + z * (1.0 / 17)))))));
  double result = kAtanHi[k] + (kAtanLo[k] + (t + t * z * p));
  // atan a = pi/2 - atan(1/a).
  if (inverse) result = kPio2Hi - (result - kPio2Lo);
  return negative ? -result : result;
}

double wavMathAtan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNan;
  const bool yNegative = std::signbit(y);
  double result;
  if (y == 0.0) {
    result = std::signbit(x) ? kPiHi : 0.0;
  } else if (x == 0.0) {
    result = kPio2Hi;
  } else if (std::isinf(x) && std::isinf(y)) {
    result = x > 0.0 ? kPio2Hi * 0.5 : 3.0 * kPio2Hi * 0.5;
  } else {
    const double a = wavMathAtan(std::fabs(y / x));
    result = x > 0.0 ? a : (kPiHi - a) + kPiLo;
  }
  return yNegative ? -result : result;
}

double wavMathAsin(double x) {
  if (std::isnan(x) || std::fabs(x) > 1.0) return kNan;
  return wavMathAtan2(x, wavMathSqrt((1.0 - x) * (1.0 + x)));
}

double wavMathSqrt(double x) {
  // Correctly rounded by IEEE 754 on every platform (an SSE2 or
  // WebAssembly instruction).
  return std::sqrt(x);
}

}  // extern "C"
