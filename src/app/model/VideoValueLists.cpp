// Video encoder, video bitrate, frame size and frame rate lists.
#include "app/model/ValueLists.h"

namespace qv::app {

namespace {

// clang-format off
constexpr std::string_view kVC1[] = {
    "ASF视频压缩器"};
constexpr std::string_view kVC2[] = {
    "WMV视频压缩器"};
// The five-entry encoder lists (kVC3, kVC4, kVC8, kVC12, kVC18) hold the same five names in
// different orders and spell the MPEG4 entry without a space, unlike the longer lists; entries are
// matched verbatim, so neither the order nor that spacing may be normalised.
constexpr std::string_view kVC3[] = {
    "MPEG4视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 5 视频压缩器",
    "H264/AVC高清视频压缩器"};
// Same five names as kVC3, with its fourth entry moved to the front.
constexpr std::string_view kVC4[] = {
    "Divx 5 视频压缩器",
    "MPEG4视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "H264/AVC高清视频压缩器"};
constexpr std::string_view kVC5[] = {
    "MPEG视频压缩器"};
// Seven names, spelling MPEG4 with a space before the Chinese text; kVC7 and kVC17 hold the same
// seven in other orders, and kVC15 is this list without its sixth entry.
constexpr std::string_view kVC6[] = {
    "Divx 5 视频压缩器",
    "MPEG4 视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 视频压缩器",
    "Mjpeg 视频压缩器",
    "H264/AVC高清视频压缩器"};
// Same seven names as kVC6, starting with the two numbered entries and the H.264 one.
constexpr std::string_view kVC7[] = {
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "H264/AVC高清视频压缩器",
    "Divx 5 视频压缩器",
    "MPEG4 视频压缩器",
    "Divx 视频压缩器",
    "Mjpeg 视频压缩器"};
// Same five names as kVC3, with the H.264 entry first.
constexpr std::string_view kVC8[] = {
    "H264/AVC高清视频压缩器",
    "MPEG4视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 5 视频压缩器"};
constexpr std::string_view kVC9[] = {
    "FLASH格式视频压缩器"};
constexpr std::string_view kVC10[] = {
    "FLV格式视频压缩器"};
// One entry per television standard, PAL first; kVC20 and kVC21 follow the same pattern.
constexpr std::string_view kVC11[] = {
    "PAL_DVD视频压缩器",
    "NTSC_DVD视频压缩器"};
// kVC4 with its first two entries swapped.
constexpr std::string_view kVC12[] = {
    "MPEG4视频压缩器",
    "Divx 5 视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "H264/AVC高清视频压缩器"};
constexpr std::string_view kVC13[] = {
    "QuickTime视频压缩器"};
// Its only entry states that the format has no video; being matched verbatim, it must stay exactly
// as written.
constexpr std::string_view kVC14[] = {
    "该格式无视频"};
// kVC6 without its sixth entry, keeping the spaced MPEG4 spelling.
constexpr std::string_view kVC15[] = {
    "Divx 5 视频压缩器",
    "MPEG4 视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 视频压缩器",
    "H264/AVC高清视频压缩器"};
// Same six names as kVC15, with the H.264 entry moved to the front.
constexpr std::string_view kVC16[] = {
    "H264/AVC高清视频压缩器",
    "Divx 5 视频压缩器",
    "MPEG4 视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 视频压缩器"};
// kVC16 plus, at the end, the entry kVC15 dropped: the same seven names as kVC6.
constexpr std::string_view kVC17[] = {
    "H264/AVC高清视频压缩器",
    "Divx 5 视频压缩器",
    "MPEG4 视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "Divx 视频压缩器",
    "Mjpeg 视频压缩器"};
// kVC3 with its last two entries swapped.
constexpr std::string_view kVC18[] = {
    "MPEG4视频压缩器",
    "XviD 视频压缩器1",
    "XviD 视频压缩器2",
    "H264/AVC高清视频压缩器",
    "Divx 5 视频压缩器"};
// Two numbered entries of one encoder family.
constexpr std::string_view kVC19[] = {
    "RM视频压缩器1",
    "RM视频压缩器2"};
constexpr std::string_view kVC20[] = {
    "PAL_SVCD视频压缩器",
    "NTSC_SVCD视频压缩器"};
constexpr std::string_view kVC21[] = {
    "PAL_VCD视频压缩器",
    "NTSC_VCD视频压缩器"};
constexpr std::string_view kVC22[] = {
    "Mjpeg 视频压缩器"};
// Bitrate entries pair a rate in kbps with a quality remark in parentheses; the whole string,
// remark included, is what gets matched, so changing a label changes the mapping.
constexpr std::string_view kVB1[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)"};
// kVB1 with a 1000 kbps entry inserted after 816.
constexpr std::string_view kVB2[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1000 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)"};
// kVB2 extended with 2500 and 3000 kbps.
constexpr std::string_view kVB3[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1000 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)"};
// kVB1 extended with 2500 and 3000 kbps; kVB7 stops at 2500.
constexpr std::string_view kVB4[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)"};
// The first seven entries have a space before the parenthesis and the last four none; both
// spellings are kept as written, since a normalised string would no longer match.
constexpr std::string_view kVB5[] = {
    "192 kbps (超低质量)",
    "384 kbps (低质量)",
    "600 kbps (中等质量)",
    "768 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)"};
// Spaced style from 192 to 1500, unspaced for 1800 and 2000; kVB12 and kVB14 extend this list
// upwards.
constexpr std::string_view kVB6[] = {
    "192 kbps (超低质量)",
    "384 kbps (低质量)",
    "528 kbps (中等质量)",
    "600 kbps (中等质量)",
    "768 kbps (高质量)",
    "816 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)"};
// kVB1 with 2500 kbps appended.
constexpr std::string_view kVB7[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)"};
// Rates here start at 216 kbps and use 512 instead of 528; kVB10 is this list without the 1200 and
// 1800 entries.
constexpr std::string_view kVB8[] = {
    "216 kbps(超低质量)",
    "384 kbps(低质量)",
    "512 kbps(中等质量)",
    "768 kbps(高质量)",
    "1200 kbps(高质量)",
    "1500 kbps(很高质量)",
    "1800 kbps(很高质量)"};
// kVB5 without its 2500 and 3000 entries.
constexpr std::string_view kVB9[] = {
    "192 kbps (超低质量)",
    "384 kbps (低质量)",
    "600 kbps (中等质量)",
    "768 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)"};
constexpr std::string_view kVB10[] = {
    "216 kbps(超低质量)",
    "384 kbps(低质量)",
    "512 kbps(中等质量)",
    "768 kbps(高质量)",
    "1500 kbps(很高质量)"};
// Single-entry placeholder, like kFS9 and kFR5, whose only value means none.
constexpr std::string_view kVB11[] = {
    "无"};
// kVB6 extended with 2500 and 3000 kbps; kVB14 adds 3500 on top.
constexpr std::string_view kVB12[] = {
    "192 kbps (超低质量)",
    "384 kbps (低质量)",
    "528 kbps (中等质量)",
    "600 kbps (中等质量)",
    "768 kbps (高质量)",
    "816 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)"};
// Starts at 768 kbps rather than at a low rate, and tops out at 3500.
constexpr std::string_view kVB13[] = {
    "768 kbps (高质量)",
    "816 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)",
    "3500 kbps(极高质量)"};
constexpr std::string_view kVB14[] = {
    "192 kbps (超低质量)",
    "384 kbps (低质量)",
    "528 kbps (中等质量)",
    "600 kbps (中等质量)",
    "768 kbps (高质量)",
    "816 kbps (高质量)",
    "1000 kbps (很高质量)",
    "1200 kbps (很高质量)",
    "1500 kbps (很高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)",
    "3500 kbps(极高质量)"};
// kVB3 extended up to 4000 kbps, thirteen entries in all.
constexpr std::string_view kVB15[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(中等质量)",
    "816 kbps(高质量)",
    "1000 kbps(高质量)",
    "1200 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)",
    "3000 kbps(极高质量)",
    "3500 kbps(极高质量)",
    "4000 kbps(极高质量)"};
// Starts at 216 like kVB8, but with finer steps (1000, 1400, 1600) up to 2500.
constexpr std::string_view kVB16[] = {
    "216 kbps(超低质量)",
    "384 kbps(低质量)",
    "512 kbps(中等质量)",
    "768 kbps(高质量)",
    "1000 kbps(很高质量)",
    "1200 kbps(很高质量)",
    "1400 kbps(很高质量)",
    "1500 kbps(很高质量)",
    "1600 kbps(极高质量)",
    "1800 kbps(极高质量)",
    "2000 kbps(极高质量)",
    "2500 kbps(极高质量)"};
// Widest range, up to 9000 kbps; its quality remarks differ from the other lists (528 and 816 are
// marked low here) and are kept as they are, because each string is matched whole.
constexpr std::string_view kVB17[] = {
    "128 kbps(超低质量)",
    "288 kbps(低质量)",
    "528 kbps(低质量)",
    "816 kbps(低质量)",
    "1200 kbps(一般质量)",
    "1600 kbps(一般质量)",
    "1800 kbps(一般质量)",
    "2000 kbps(中等质量)",
    "3000 kbps(高质量)",
    "4000 kbps(高质量)",
    "5000 kbps(极高质量)",
    "6000 kbps(极高质量)",
    "7000 kbps(极高质量)",
    "8000 kbps(极高质量)",
    "9000 kbps(极高质量)"};
// Frame sizes are written width*height; the first entry, where present, keeps the source
// resolution, and its text must match exactly like any other entry.
constexpr std::string_view kFS1[] = {
    "保持原分辨率",
    "176*144",
    "240*176",
    "320*240",
    "352*240",
    "352*288",
    "384*288",
    "480*480",
    "480*576",
    "640*368",
    "640*480",
    "704*480",
    "704*576",
    "720*480",
    "720*576",
    "1280*720"};
// kFS1 plus larger sizes from 1024*768 up to 2560*1600, 25 entries in all.
constexpr std::string_view kFS2[] = {
    "保持原分辨率",
    "176*144",
    "240*176",
    "320*240",
    "352*240",
    "352*288",
    "384*288",
    "480*480",
    "480*576",
    "640*368",
    "640*480",
    "704*480",
    "704*576",
    "720*480",
    "720*576",
    "1024*768",
    "1280*720",
    "1280*1024",
    "1600*1024",
    "1600*1200",
    "1920*1080",
    "1920*1200",
    "1920*1600",
    "2048*1536",
    "2560*1600"};
// No keep-source entry: only three high-definition sizes are offered.
constexpr std::string_view kFS3[] = {
    "1280*720",
    "1440*1080",
    "1920*1080"};
// The order is not by size (176*144 comes before 160*120); it is kept as written, since the list
// is shown in this order.
constexpr std::string_view kFS4[] = {
    "保持原分辨率",
    "128*96",
    "176*144",
    "160*120",
    "320*240",
    "352*288",
    "368*208",
    "480*320",
    "480*368",
    "512*384",
    "640*480",
    "704*480",
    "704*576",
    "720*480",
    "720*576",
    "1024*768",
    "1280*720",
    "1280*1024",
    "1600*1024",
    "1600*1200",
    "1920*1080",
    "1920*1200",
    "1920*1600",
    "2048*1536",
    "2560*1600"};
// kFS1 with 1920*1080 appended.
constexpr std::string_view kFS5[] = {
    "保持原分辨率",
    "176*144",
    "240*176",
    "320*240",
    "352*240",
    "352*288",
    "384*288",
    "480*480",
    "480*576",
    "640*368",
    "640*480",
    "704*480",
    "704*576",
    "720*480",
    "720*576",
    "1280*720",
    "1920*1080"};
// The small sizes of kFS4 plus 640*480, in the same unsorted order and with no keep-source entry.
constexpr std::string_view kFS6[] = {
    "128*96",
    "176*144",
    "160*120",
    "320*240",
    "352*288",
    "368*208",
    "640*480"};
// Five sizes from 640*480 to 1280*720, including 960*540, which no other list here has.
constexpr std::string_view kFS7[] = {
    "640*480",
    "720*480",
    "720*576",
    "960*540",
    "1280*720"};
// Each size carries a device firmware remark; some have two spaces before the parenthesis, and
// those spaces are part of the matched string.
constexpr std::string_view kFS8[] = {
    "320*240 (PSP所有固件版本适用)",
    "368*208 (PSP 2.0或更高固件版本适用)",
    "480*272  (PSP 3.03或更高固件版本适用)",
    "720*480  (PSP 3.4或更高固件版本适用)"};
constexpr std::string_view kFS9[] = {
    "无"};
// Large sizes only, up to 4096*3112, after the keep-source entry.
constexpr std::string_view kFS10[] = {
    "保持原分辨率",
    "1024*768",
    "1280*720",
    "1280*1024",
    "1600*1024",
    "1600*1200",
    "1920*1080",
    "1920*1200",
    "1920*1600",
    "2048*1536",
    "2560*1600",
    "3656*2664",
    "4096*3112"};
// kFS2's entries from 640*480 onward, after the keep-source entry.
constexpr std::string_view kFS11[] = {
    "保持原分辨率",
    "640*480",
    "704*480",
    "704*576",
    "720*480",
    "720*576",
    "1024*768",
    "1280*720",
    "1280*1024",
    "1600*1024",
    "1600*1200",
    "1920*1080",
    "1920*1200",
    "1920*1600",
    "2048*1536",
    "2560*1600"};
// kFS10 without its two largest sizes.
constexpr std::string_view kFS12[] = {
    "保持原分辨率",
    "1024*768",
    "1280*720",
    "1280*1024",
    "1600*1024",
    "1600*1200",
    "1920*1080",
    "1920*1200",
    "1920*1600",
    "2048*1536",
    "2560*1600"};
// Like kFS8, with 640*480 added and three remarks naming standard or high definition instead of
// firmware.
constexpr std::string_view kFS13[] = {
    "320*240 (PSP所有固件版本适用)",
    "368*208 (PSP 2.0或更高固件版本适用)",
    "480*272  (PSP 3.03或更高固件版本适用)",
    "640*480  (PSP 3.03或更高固件版本适用)",
    "720*480  (标清SD格式)",
    "1280*720  (高清晰HD格式)",
    "1920*1080  (高清晰HD格式)"};
// Frame rates with two decimals, after a keep-source entry; 29.97 is here but not in kFR3.
constexpr std::string_view kFR1[] = {
    "保持原帧速率",
    "10.00",
    "13.00",
    "15.00",
    "18.00",
    "20.00",
    "23.00",
    "23.97",
    "24.00",
    "25.00",
    "29.97",
    "30.00"};
// Rates written without trailing zeros ("24", not "24.00") and with 23.98 rather than 23.97; since
// entries are matched as text, these differ from the values in kFR1.
constexpr std::string_view kFR2[] = {
    "10",
    "12",
    "15",
    "20",
    "23.98",
    "24",
    "25",
    "29.97",
    "30"};
// kFR1 without 29.97.
constexpr std::string_view kFR3[] = {
    "保持原帧速率",
    "10.00",
    "13.00",
    "15.00",
    "18.00",
    "20.00",
    "23.00",
    "23.97",
    "24.00",
    "25.00",
    "30.00"};
// Three fixed rates, no keep-source entry.
constexpr std::string_view kFR4[] = {
    "15.00",
    "23.98",
    "29.97"};
constexpr std::string_view kFR5[] = {
    "无"};
// Both 23.97 and 23.98 appear, as distinct entries.
constexpr std::string_view kFR6[] = {
    "20.00",
    "23.97",
    "23.98",
    "24.00",
    "25.00",
    "29.97",
    "30.00"};
// Defined after the frame rate lists but registered under an FS name like the others; lookup goes
// by name, so its position does not matter.
constexpr std::string_view kFS14[] = {
    "128*96",
    "176*144",
    "352*288",
    "704*576"};
// Eleven small sizes, none above 320*240.
constexpr std::string_view kFS15[] = {
    "112*96",
    "128*96",
    "160*112",
    "160*120",
    "176*144",
    "192*144",
    "208*176",
    "220*176",
    "320*208",
    "320*224",
    "320*240"};
// clang-format on

constexpr NamedValueList kLists[] = {
    {"VC1", kVC1},   {"VC2", kVC2},   {"VC3", kVC3},   {"VC4", kVC4},   {"VC5", kVC5},
    {"VC6", kVC6},   {"VC7", kVC7},   {"VC8", kVC8},   {"VC9", kVC9},   {"VC10", kVC10},
    {"VC11", kVC11}, {"VC12", kVC12}, {"VC13", kVC13}, {"VC14", kVC14}, {"VC15", kVC15},
    {"VC16", kVC16}, {"VC17", kVC17}, {"VC18", kVC18}, {"VC19", kVC19}, {"VC20", kVC20},
    {"VC21", kVC21}, {"VC22", kVC22}, {"VB1", kVB1},   {"VB2", kVB2},   {"VB3", kVB3},
    {"VB4", kVB4},   {"VB5", kVB5},   {"VB6", kVB6},   {"VB7", kVB7},   {"VB8", kVB8},
    {"VB9", kVB9},   {"VB10", kVB10}, {"VB11", kVB11}, {"VB12", kVB12}, {"VB13", kVB13},
    {"VB14", kVB14}, {"VB15", kVB15}, {"VB16", kVB16}, {"VB17", kVB17}, {"FS1", kFS1},
    {"FS2", kFS2},   {"FS3", kFS3},   {"FS4", kFS4},   {"FS5", kFS5},   {"FS6", kFS6},
    {"FS7", kFS7},   {"FS8", kFS8},   {"FS9", kFS9},   {"FS10", kFS10}, {"FS11", kFS11},
    {"FS12", kFS12}, {"FS13", kFS13}, {"FR1", kFR1},   {"FR2", kFR2},   {"FR3", kFR3},
    {"FR4", kFR4},   {"FR5", kFR5},   {"FR6", kFR6},   {"FS14", kFS14}, {"FS15", kFS15},
};

}  // namespace

// kLists has static storage, so the returned span and the views in it stay valid for the whole
// program.
std::span<const NamedValueList> VideoValueLists() { return kLists; }

}  // namespace qv::app
