// The vocabulary every IO page shares: what a drive input function bit and a drive output
// function code are called, the IO box's own function codes with their display and file texts,
// the offered-function masks, the 16-bit output masks of the IO-box records and the value
// lists of the IO sections. Two code spaces live here and must not be mixed: the drive's input
// function word and output function codes (local IO, IO extension, IO bus, CANopen modules),
// and the IO box's function codes (IO box page only).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace svx::io {

// ---- Drive input function word and drive output function codes ------------------------

constexpr int kInputFunctionBits = 32;
// Display name of input function bit `bit`: "" for a bit without a function (never offered),
// nullptr for 32 and above.
const char* InputFunctionName(int bit);
// The bits that have a name, in bit order: the targets a page offers.
bool InputFunctionOffered(int bit);

constexpr int kOutputUnbenutzt = 64; // output without function; the default
constexpr int kOutputFunctionCodes = 65;
constexpr int kOutputFunctionsShown = 16; // codes a combo offers (those with a name)
// Display name of drive output function code 0..64; nullptr above.
const char* OutputFunctionName(int code);
// The 65 names of codes 0..64: the value list of an output function in a file.
std::span<const char* const> OutputFunctionNames();

// A function name as a configuration key: ",/ +-" become "_".
std::string KeySafeName(std::string_view name);

// ---- IO box function codes ----------------------------------------------------------------

constexpr int kBoxInputCodes = 16;
constexpr int kBoxOutputCodes = 14;
// Display names (combos) and file texts of the IO box's input functions 0..15.
std::span<const char* const> BoxInputNames();
std::span<const char* const> BoxInputFileTexts();
// File texts and combo texts of the IO box's output functions 0..13 (combo position = code).
std::span<const char* const> BoxOutputFileTexts();
std::span<const char* const> BoxOutputComboTexts();

// The drive's second IO in a file: output codes 0..13, then 14 + position of an input function.
constexpr int kSecondIoInput = 14;
std::span<const char* const> SecondIoFileTexts(); // 27 entries

// Offered-function masks: bit n offers IO-box input function n.
constexpr uint32_t kDriveOfferedDefault = 0x7FE7;
constexpr uint32_t kBoxOfferedDefault = 0x1BDF;
// The code at combo position `position` (counting set bits from code 0). Past the last set
// bit the walk goes on beyond the mask and yields a code whose bit is clear.
int PositionToCode(uint32_t mask, int position);
// The position of `code`: the set bits below it; negated when its own bit is clear.
int CodeToPosition(uint32_t mask, int code);
// What an input-function combo lists for `mask`, in code order ("?" for codes 16..31).
std::vector<std::string> OfferedNames(uint32_t mask);

// 16-bit output function masks of the IO-box records (code 0..13; 0 above).
uint16_t OutputCodeToMask(int code);
// 0 for 0, else the lowest code whose mask shares a bit with `mask`; 0 when none does.
int OutputMaskToCode(uint32_t mask);

// ---- Value lists of the IO sections (index 0 first; the default named beside) ------------

// "AktivHigh" (default), "AktivLow".
std::span<const char* const> PolarityNames();
// "freigeben" (default), "sperren".
std::span<const char* const> StartEnableNames();
// "Nein" (default), "SV1030".
std::span<const char* const> MultiplexerNames();
// "Unused" (default), "Unsigned", "Signed".
std::span<const char* const> AnalogTypeNames();
// "No" (default), "Guard", "Heartbeat".
std::span<const char* const> GuardingNames();
// "Nein" (default), "Ja": the configuration store's shared list (kConfigNeinJa).

} // namespace svx::io
