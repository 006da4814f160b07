/* The elementary functions libsoxr designs its filters and its FFT's tables
 * with, the same on every platform. Each C library has its own sin, exp,
 * pow, ... (glibc picks among several by the processor it runs on, Windows'
 * and the browser's build theirs), and their last bits differ: a filter
 * coefficient one bit apart gives another converted sample, and a rounding
 * that lands on the other side of an integer changes the filter's length.
 * These are computed from + - * / and sqrt alone, which IEEE 754 makes the
 * same everywhere, to within an ulp or two of the exact value.
 *
 * cmake/soxr.cmake puts this header in front of each of libsoxr's files
 * (-include), after the C library's own <math.h> and <stdlib.h>: the names
 * below then lead to the functions of wavRateMath.cpp, and getenv finds
 * nothing, so that no environment variable (SOXR_COEF_INTERP, say) changes
 * what the library computes. duvox's own code never includes it. */
#ifndef DUVOX_WAVRATE_WAVRATEMATH_H_
#define DUVOX_WAVRATE_WAVRATEMATH_H_

#ifdef __cplusplus
extern "C" {
#endif

double wavMathSin(double x);
double wavMathCos(double x);
double wavMathAtan(double x);
double wavMathAtan2(double y, double x);
double wavMathAsin(double x);
double wavMathExp(double x);
double wavMathLog(double x);
double wavMathLog10(double x);
double wavMathPow(double x, double y);
double wavMathSqrt(double x);

#ifdef __cplusplus
}
#endif

#if (defined(DUVOX_SOXR_BUILD) || defined(DUVOX_KISSFFT_BUILD)) && \
    !defined(__cplusplus)
#include <math.h>
#include <stdlib.h>
#define sin wavMathSin
#define cos wavMathCos
#define atan wavMathAtan
#define atan2 wavMathAtan2
#define asin wavMathAsin
#define exp wavMathExp
#define log wavMathLog
#define log10 wavMathLog10
#define pow wavMathPow
#define sqrt wavMathSqrt
#define sinf(x) ((float)wavMathSin((double)(x)))
#define cosf(x) ((float)wavMathCos((double)(x)))
#define atanf(x) ((float)wavMathAtan((double)(x)))
#define getenv(name) ((char *)0)
#endif

#endif /* DUVOX_WAVRATE_WAVRATEMATH_H_ */
