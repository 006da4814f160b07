// Why a run ended without an output, as a code and the figures that go
// with it, kept beside the console texts. The refusal that writes a text
// to standard error also records its reason here; the console tool never
// reads it (its texts say it all), the page reads it after a failed run
// and shows it as one plain line in Japanese and English (wavText.h holds
// those lines too).
#ifndef DUVOX_COMMON_WAVREASON_H_
#define DUVOX_COMMON_WAVREASON_H_

#include <cstdint>
#include <string>

enum class WavReason : std::uint8_t {
  kNone = 0,        // nothing refused (yet)
  kOther,           // a failure no other reason names
  kUsage,           // a command line it cannot read: fewer than three
                    // names, or before them an argument that is no option
                    // of the merge (common/wavOptions.h)
  kInputOpen,       // an input cannot be opened
  kInputShort,      // an input ends inside its header or a chunk it needs
  kNotWav,          // no "WAVE" form
  kNotRiff,         // "WAVE", but no RIFF file (text: the tag found)
  kFmtShort,        // a "fmt " chunk too short for its fields
  kFmtMissing,      // no "fmt " chunk
  kDataMissing,     // no "data" chunk
  kNotPcm,          // a format tag that is no PCM (a: the tag)
  kSubFormat,       // an extensible format of another sub-format
  kBits,            // not 8 or 16 bits (a: bits)
  kIntBits,         // --any-pcm: an integer size it does not take (a: bits)
  kFloatBits,       // --any-pcm: a float size it does not take (a: bits)
  kValidBits,       // more valid bits than bits (a: valid, b: bits)
  kDs64Missing,     // RF64 whose data size is in a "ds64" it lacks
  kMono,            // one channel where two are needed
  kNotStereo,       // another count where two are needed (a: channels)
  kChannels,        // --any-pcm: neither mono nor stereo (a: channels)
  kRates,           // without --any-pcm: the rates differ (a, b: input
                    // 1's, input 2's)
  kBitsDiffer,      // the sample sizes differ (a, b)
  kByteRates,       // the byte rates differ (a, b)
  kOutputIsInput,   // the output is one of the inputs (text: its name)
  kOutputUnnamed,   // the output's name is empty
  kOutputOpen,      // the output cannot be created (text: its name)
  kInputCut,        // an input ended inside its sample data
  kOutputWrite,     // the output could not be written in full
  kPlainMisses,     // what the plain mode does not take in either input,
                    // where --any-pcm takes the pair (a, b: input 1's,
                    // input 2's kWavMiss bits, common/wavFormat.h, and in
                    // the high 32 bits its rate where the rates differ)
  kRateRange,       // --any-pcm: rates too far apart to convert (a, b;
                    // text: how far apart they may be, "256")
  kAlignShort,      // --align: an input too short to align (a: its length,
                    // b: the shortest taken, both in milliseconds)
  kAlignSilent,     // --align: an input with no sound
  kAlignNoMatch,    // --align: no sound shared (a: windows that agreed, b:
                    // windows compared)
  kAlignAmbiguous,  // --align: a sound that repeats evenly (a: how often,
                    // in milliseconds; 0 where not measured)
  kAlignRate,       // --align: an input sampled too slowly to align (a: its
                    // rate, b: the lowest taken, both in Hz)
};

// The last refusal of a run. `input` is 1 or 2 for a reason that concerns
// one input (in the order the names were given), else 0.
struct WavReasonRecord {
  WavReason reason = WavReason::kNone;
  int input = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::string text;
};

// Records `reason`, replacing what was recorded.
void wavReasonSet(WavReason reason, int input = 0, std::uint64_t a = 0,
                  std::uint64_t b = 0, const std::string& text = {});
void wavReasonClear();
const WavReasonRecord& wavReasonGet();

enum class WavLang { kJapanese, kEnglish };

// The plain line, in UTF-8, for `record`; empty for kNone. Rates and
// byte rates are grouped by thousands (44,100).
std::string wavReasonText(const WavReasonRecord& record, WavLang lang);

// The plain line, in UTF-8, that tells what a merge of two rates did: the
// input numbered `input` (1 or 2, as the user gave it) was converted from
// `fromRate` to `toRate` Hz, and how (the converter's quality). The page
// shows it beside duvox's own report line, whose figures it repeats.
std::string wavRateNoteText(int input, std::uint64_t fromRate,
                            std::uint64_t toRate, WavLang lang);

// The plain line, in UTF-8, that tells what the alignment by sound found:
// the input numbered `shorter` starts `offset` seconds (`offsetFrames`
// frames of the other's, negative: before it) after the input numbered
// `longer`, its clock runs `drift` ppm faster than that one's, and
// `agreeing` of `windows` windows agree within a sample (their residual,
// in samples). The page shows it beside duvox's report, whose figures it
// repeats.
std::string wavAlignNoteText(int shorter, int longer, double offset,
                             std::int64_t offsetFrames, double drift,
                             unsigned agreeing, unsigned windows,
                             double residual, WavLang lang);

#endif  // DUVOX_COMMON_WAVREASON_H_
