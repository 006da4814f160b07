/*
 * Keeps one reason record for the whole process, which wavReasonSet overwrites, wavReasonClear
 * empties and wavReasonGet hands back, and turns a record into a sentence in Japanese or English.
 * Each reason picks its pair of format lines from wavText.h and fills it with the record's input
 * number, its two figures or its text. Rates and counts get thousands separators, and milliseconds
 * are shown as seconds. The notes on resampling and on what --align measured are built the same
 * way from their own figures, and every line passes through wavLineFormat.
 */
#include "common/wavReason.h"

#include <cstdarg>
#include <cstdio>

#include "common/wavConsole.h"
#include "common/wavFormat.h"
#include "common/wavText.h"

namespace {

// The only record: each wavReasonSet replaces the one before, so only the latest reason can be
// read back.
WavReasonRecord gReason;

// One line of wavText.h with its figures, as snprintf writes it.
std::string wavLineFormat(const char* format, ...) WAV_PRINTF_FORMAT(1, 2);

// Two passes: the first vsnprintf, given no buffer, only counts characters; the second writes
// them. A length of 0, or a negative one on a formatting error, gives an empty line.
std::string wavLineFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list can be walked only once, so the second pass needs its own copy, taken before the
  // first pass consumes the original.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line;
  if (length > 0) {
    // One byte more for the terminating null that vsnprintf always writes; pop_back then drops it
    // from the string.
    line.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&line[0], line.size(), format, again);
    line.pop_back();
  }
  va_end(again);
  return line;
}

// Japanese `words` as they stand in a sentence: a space between them and
// Japanese text beside them where they begin (and, with `end`, where they
// end) with a Latin letter, figure or bracket, as the other lines have it
// ("入力 1 は 24 ビットです").
std::string wavJaSpaced(std::string words, bool end) {
  // Only the first and last bytes are tested, and any byte below 0x80 counts as Latin.
  const auto ascii = [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  };
  if (!words.empty() && ascii(words.front())) words.insert(0, " ");
  if (end && !words.empty() && ascii(words.back())) words += " ";
  return words;
}

// 44100 as "44,100".
std::string wavThousands(std::uint64_t value) {
  // Commas go in from the right, every three digits. 1234567: size 7, a comma at 4 gives
  // "1234,567", then at 1 gives "1,234,567", and the loop stops at 1. Values up to 999 come back
  // unchanged.
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

// The words for the kWavMiss bits of `misses` (common/wavFormat.h), joined.
std::string wavMissesText(std::uint64_t misses, bool ja) {
  // The words follow this table's order, whatever the order of the bits in `misses`, with the join
  // text between each two.
  const struct {
    unsigned bit;
    const char* ja;
    const char* en;
  } kWords[] = {
      {kWavMissBits24, kReasonMissBits24Ja, kReasonMissBits24En},
      {kWavMissBits32, kReasonMissBits32Ja, kReasonMissBits32En},
      {kWavMissFloat32, kReasonMissFloat32Ja, kReasonMissFloat32En},
      {kWavMissFloat64, kReasonMissFloat64Ja, kReasonMissFloat64En},
      {kWavMissMono, kReasonMissMonoJa, kReasonMissMonoEn},
      {kWavMissRf64, kReasonMissRf64Ja, kReasonMissRf64En},
      {kWavMissBw64, kReasonMissBw64Ja, kReasonMissBw64En},
      {kWavMissExtensible, kReasonMissExtensibleJa, kReasonMissExtensibleEn},
  };
  std::string words;
  for (const auto& word : kWords) {
    if ((misses & word.bit) == 0) continue;
    if (!words.empty()) words += ja ? kReasonMissJoinJa : kReasonMissJoinEn;
    words += ja ? word.ja : word.en;
  }
  // The upper 32 bits carry a sample rate rather than flags; when set, it is added last, formatted
  // with thousands separators.
  if (misses >> 32 != 0) {
    if (!words.empty()) words += ja ? kReasonMissJoinJa : kReasonMissJoinEn;
    words += wavLineFormat(ja ? kReasonMissRateJa : kReasonMissRateEn,
                           wavThousands(misses >> 32).c_str());
  }
  return words;
}

}  // namespace

void wavReasonSet(WavReason reason, int input, std::uint64_t a, std::uint64_t b,
                  const std::string& text) {
  gReason = WavReasonRecord{reason, input, a, b, text};
}

void wavReasonClear() { gReason = WavReasonRecord{}; }

const WavReasonRecord& wavReasonGet() { return gReason; }

// A default or unknown reason, kOther, and a kPlainMisses naming neither input all end at the
// generic line at the bottom.
std::string wavReasonText(const WavReasonRecord& r, WavLang lang) {
  const bool ja = lang == WavLang::kJapanese;
  const int n = r.input;
  // Narrowed for the formats' unsigned fields (bits, format tags, counts). Rates and milliseconds
  // below use the full 64-bit r.a and r.b instead.
  const unsigned a = static_cast<unsigned>(r.a);
  const unsigned b = static_cast<unsigned>(r.b);
  const char* text = r.text.c_str();
  switch (r.reason) {
    case WavReason::kNone:
      return {};
    case WavReason::kOther:
      break;
    case WavReason::kUsage:
      return wavLineFormat(ja ? kReasonUsageJa : kReasonUsageEn);
    case WavReason::kInputOpen:
      return wavLineFormat(ja ? kReasonInputOpenJa : kReasonInputOpenEn, n);
    case WavReason::kInputShort:
      return wavLineFormat(ja ? kReasonInputShortJa : kReasonInputShortEn, n);
    case WavReason::kNotWav:
      return wavLineFormat(ja ? kReasonNotWavJa : kReasonNotWavEn, n);
    case WavReason::kNotRiff:
      return wavLineFormat(ja ? kReasonNotRiffJa : kReasonNotRiffEn, n, text);
    case WavReason::kFmtShort:
      return wavLineFormat(ja ? kReasonFmtShortJa : kReasonFmtShortEn, n);
    case WavReason::kFmtMissing:
      return wavLineFormat(ja ? kReasonFmtMissingJa : kReasonFmtMissingEn, n);
    case WavReason::kDataMissing:
      return wavLineFormat(ja ? kReasonDataMissingJa : kReasonDataMissingEn, n);
    case WavReason::kNotPcm:
      return wavLineFormat(ja ? kReasonNotPcmJa : kReasonNotPcmEn, n, a);
    case WavReason::kSubFormat:
      return wavLineFormat(ja ? kReasonSubFormatJa : kReasonSubFormatEn, n);
    case WavReason::kBits:
      return wavLineFormat(ja ? kReasonBitsJa : kReasonBitsEn, n, a);
    case WavReason::kIntBits:
      return wavLineFormat(ja ? kReasonIntBitsJa : kReasonIntBitsEn, n, a);
    case WavReason::kFloatBits:
      return wavLineFormat(ja ? kReasonFloatBitsJa : kReasonFloatBitsEn, n, a);
    case WavReason::kValidBits:
      return wavLineFormat(ja ? kReasonValidBitsJa : kReasonValidBitsEn, n, a,
                           b);
    case WavReason::kDs64Missing:
      return wavLineFormat(ja ? kReasonDs64MissingJa : kReasonDs64MissingEn, n);
    case WavReason::kMono:
      return wavLineFormat(ja ? kReasonMonoJa : kReasonMonoEn, n);
    case WavReason::kNotStereo:
      return wavLineFormat(ja ? kReasonNotStereoJa : kReasonNotStereoEn, n, a);
    case WavReason::kChannels:
      return wavLineFormat(ja ? kReasonChannelsJa : kReasonChannelsEn, n, a);
    case WavReason::kRates:
      return wavLineFormat(ja ? kReasonRatesJa : kReasonRatesEn,
                           wavThousands(r.a).c_str(),
                           wavThousands(r.b).c_str());
    case WavReason::kBitsDiffer:
      return wavLineFormat(ja ? kReasonBitsDifferJa : kReasonBitsDifferEn, a,
                           b);
    case WavReason::kByteRates:
      return wavLineFormat(ja ? kReasonByteRatesJa : kReasonByteRatesEn,
                           wavThousands(r.a).c_str(),
                           wavThousands(r.b).c_str());
    case WavReason::kOutputIsInput:
      return wavLineFormat(ja ? kReasonOutputIsInputJa : kReasonOutputIsInputEn,
                           text);
    case WavReason::kOutputUnnamed:
      return wavLineFormat(ja ? kReasonOutputUnnamedJa
                              : kReasonOutputUnnamedEn);
    case WavReason::kOutputOpen:
      return wavLineFormat(ja ? kReasonOutputOpenJa : kReasonOutputOpenEn,
                           text);
    case WavReason::kInputCut:
      return wavLineFormat(ja ? kReasonInputCutJa : kReasonInputCutEn, n);
    case WavReason::kOutputWrite:
      return wavLineFormat(ja ? kReasonOutputWriteJa : kReasonOutputWriteEn);
    case WavReason::kPlainMisses:
      // Both inputs lack something: one line carries both lists. In Japanese the second list is
      // also spaced at its end, because more Japanese text follows it.
      if (r.a != 0 && r.b != 0) {
        std::string first = wavMissesText(r.a, ja);
        std::string second = wavMissesText(r.b, ja);
        if (ja) {
          first = wavJaSpaced(first, false);
          second = wavJaSpaced(second, true);
        }
        return wavLineFormat(ja ? kReasonPlainInputsJa : kReasonPlainInputsEn,
                             first.c_str(), second.c_str());
      }
      // One input lacks something: its number is 1 when r.a holds the misses, else 2, and its list
      // is the one given.
      if (r.a != 0 || r.b != 0) {
        std::string words = wavMissesText(r.a != 0 ? r.a : r.b, ja);
        if (ja) words = wavJaSpaced(words, true);
        return wavLineFormat(ja ? kReasonPlainInputJa : kReasonPlainInputEn,
                             r.a != 0 ? 1 : 2, words.c_str());
      }
      break;
    case WavReason::kRateRange:
      return wavLineFormat(ja ? kReasonRateRangeJa : kReasonRateRangeEn,
                           wavThousands(r.a).c_str(), wavThousands(r.b).c_str(),
                           text);
    // r.a and r.b are milliseconds, printed as seconds: 2500 becomes 2.5.
    case WavReason::kAlignShort:
      return wavLineFormat(ja ? kReasonAlignShortJa : kReasonAlignShortEn, n,
                           static_cast<double>(r.a) / 1000.0,
                           static_cast<double>(r.b) / 1000.0);
    case WavReason::kAlignSilent:
      return wavLineFormat(ja ? kReasonAlignSilentJa : kReasonAlignSilentEn, n);
    case WavReason::kAlignNoMatch:
      return wavLineFormat(ja ? kReasonAlignNoMatchJa : kReasonAlignNoMatchEn,
                           a, b);
    case WavReason::kAlignAmbiguous:
      // An r.a of 0 chooses the line with no figure; any other value is a duration in
      // milliseconds.
      if (r.a == 0) {
        return wavLineFormat(ja ? kReasonAlignRepeatsJa
                                : kReasonAlignRepeatsEn);
      }
      return wavLineFormat(
          ja ? kReasonAlignAmbiguousJa : kReasonAlignAmbiguousEn,
          static_cast<double>(r.a) / 1000.0);
    case WavReason::kAlignRate:
      return wavLineFormat(ja ? kReasonAlignRateJa : kReasonAlignRateEn, n,
                           wavThousands(r.a).c_str(),
                           wavThousands(r.b).c_str());
  }
  // Also reached by any value of the enum that no case names.
  return wavLineFormat(ja ? kReasonOtherJa : kReasonOtherEn);
}

std::string wavRateNoteText(int input, std::uint64_t fromRate,
                            std::uint64_t toRate, WavLang lang) {
  return wavLineFormat(lang == WavLang::kJapanese ? kNoteRateJa : kNoteRateEn,
                       input, wavThousands(fromRate).c_str(),
                       wavThousands(toRate).c_str());
}

// Signs become words. The offset and the drift are printed as magnitudes with a before/after and a
// slow/fast word. Before is chosen from offsetFrames rather than from the seconds. Example:
// offsetFrames −44100 gives "44,100" and the before word.
std::string wavAlignNoteText(int shorter, int longer, double offset,
                             std::int64_t offsetFrames, double drift,
                             unsigned agreeing, unsigned windows,
                             double residual, WavLang lang) {
  const bool ja = lang == WavLang::kJapanese;
  const bool before = offsetFrames < 0;
  const bool slow = drift < 0;
  const std::string seconds =
      wavLineFormat("%.6f", before ? -offset : offset);
  // Negating in unsigned arithmetic gives the magnitude even for the most negative int64_t, which
  // a signed negation could not hold.
  const std::string frames = wavThousands(
      before ? std::uint64_t(0) - static_cast<std::uint64_t>(offsetFrames)
             : static_cast<std::uint64_t>(offsetFrames));
  const std::string ppm = wavLineFormat("%.3f", slow ? -drift : drift);
  // The two languages take the same figures in different orders, as their format lines place them;
  // `longer` appears twice in each.
  if (ja) {
    return wavLineFormat(kNoteAlignJa, shorter, longer, seconds.c_str(),
                         frames.c_str(),
                         before ? kNoteAlignBeforeJa : kNoteAlignAfterJa,
                         longer, ppm.c_str(),
                         slow ? kNoteAlignSlowJa : kNoteAlignFastJa, agreeing,
                         windows, residual);
  }
  return wavLineFormat(kNoteAlignEn, shorter, seconds.c_str(), frames.c_str(),
                       before ? kNoteAlignBeforeEn : kNoteAlignAfterEn, longer,
                       ppm.c_str(), slow ? kNoteAlignSlowEn : kNoteAlignFastEn,
                       longer, agreeing, windows, residual);
}
