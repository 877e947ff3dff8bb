// Audio encoder, audio bitrate, sample rate, aspect, volume and channel lists.
#include "app/model/ValueLists.h"

namespace qv::app {

namespace {

// clang-format off
constexpr std::string_view kAC1[] = {
    "ASF音频编码器1",
    "ASF音频编码器2"};
constexpr std::string_view kAC2[] = {
    "WMV音频编码器"};
constexpr std::string_view kAC3[] = {
    "AAC音频编码器"};
// Holds the same names as kAC6 in another order; each array's order is the order of its entries.
constexpr std::string_view kAC4[] = {
    "MP3音频编码器",
    "Flac音频编码器",
    "AAC音频编码器",
    "AC3音频编码器"};
// kAC4's four encoders with MP2 in front.
constexpr std::string_view kAC5[] = {
    "MP2音频编码器",
    "MP3音频编码器",
    "Flac音频编码器",
    "AAC音频编码器",
    "AC3音频编码器"};
constexpr std::string_view kAC6[] = {
    "AAC音频编码器",
    "MP3音频编码器",
    "Flac音频编码器",
    "AC3音频编码器"};
constexpr std::string_view kAC7[] = {
    "MP3音频编码器"};
constexpr std::string_view kAC8[] = {
    "WMA音频编码器"};
constexpr std::string_view kAC9[] = {
    "WAVE音频编码器"};
constexpr std::string_view kAC10[] = {
    "AAC音频编码器",
    "MP3音频编码器"};
// The only entry is the automatic choice, not an encoder name; kAB4 and kAR8 do the same for
// bitrate and sample rate.
constexpr std::string_view kAC11[] = {
    "自动音频编码器"};
constexpr std::string_view kAC12[] = {
    "AC3音频编码器"};
constexpr std::string_view kAC13[] = {
    "OGG音频编码器"};
constexpr std::string_view kAC14[] = {
    "MP2音频编码器"};
constexpr std::string_view kAC15[] = {
    "Flac音频编码器"};
constexpr std::string_view kAC16[] = {
    "RM音频编码器"};
constexpr std::string_view kAC17[] = {
    "AMR音频编码器"};
// Seventeen values in ascending order, from 16 to 320.
constexpr std::string_view kAB1[] = {
    "16",
    "24",
    "32",
    "40",
    "48",
    "56",
    "64",
    "80",
    "96",
    "112",
    "128",
    "144",
    "160",
    "192",
    "224",
    "256",
    "320"};
constexpr std::string_view kAB2[] = {
    "64",
    "96",
    "128"};
// kAB1's values from 64 upward, without 80 and 112.
constexpr std::string_view kAB3[] = {
    "64",
    "96",
    "128",
    "144",
    "160",
    "192",
    "224",
    "256",
    "320"};
constexpr std::string_view kAB4[] = {
    "自动音频比特率"};
// Entries are text, not integers: this list holds fractional values such as 4.75 and 12.2.
constexpr std::string_view kAB5[] = {
    "4.75",
    "5.15",
    "5.9",
    "6.7",
    "7.4",
    "7.95",
    "10.2",
    "12.2"};
// Every sample-rate list is in ascending order; kAR6 and kAR9 offer a single rate.
constexpr std::string_view kAR1[] = {
    "11025",
    "22050",
    "44100",
    "48000"};
constexpr std::string_view kAR2[] = {
    "24000",
    "32000",
    "44100",
    "48000"};
constexpr std::string_view kAR3[] = {
    "11025",
    "16000",
    "22050",
    "32000",
    "44100",
    "48000"};
constexpr std::string_view kAR4[] = {
    "11025",
    "22050",
    "32000",
    "44100",
    "48000"};
constexpr std::string_view kAR5[] = {
    "11025",
    "22050",
    "44100"};
constexpr std::string_view kAR6[] = {
    "24000"};
constexpr std::string_view kAR7[] = {
    "44100",
    "48000"};
constexpr std::string_view kAR8[] = {
    "自动音频采样率"};
constexpr std::string_view kAR9[] = {
    "8000"};
// The two aspect modes, 4:3 first; kAS2 offers only "无".
constexpr std::string_view kAS1[] = {
    "普通视频4:3模式",
    "宽屏视频16:9模式"};
constexpr std::string_view kAS2[] = {
    "无"};
// Twenty-eight entries: index 0 is silence, indices 1 to 9 lower the volume from 90% down to 10%,
// index 10 leaves it unchanged, and the rest raise it, ending with seven times more at index 27.
constexpr std::string_view kVOL1[] = {
    "无声音",
    "音量降低90%",
    "音量降低80%",
    "音量降低70%",
    "音量降低60%",
    "音量降低50%",
    "音量降低40%",
    "音量降低30%",
    "音量降低20%",
    "音量降低10%",
    "音量保持不变",
    "音量增加10%",
    "音量增加20%",
    "音量增加30%",
    "音量增加40%",
    "音量增加50%",
    "音量增加60%",
    "音量增加70%",
    "音量增加80%",
    "音量增加90%",
    "音量增加1倍",
    "音量增加1.5倍",
    "音量增加2倍",
    "音量增加3倍",
    "音量增加4倍",
    "音量增加5倍",
    "音量增加6倍",
    "音量增加7倍"};
// Stereo comes first; kCH2 offers mono only.
constexpr std::string_view kCH1[] = {
    "立体声",
    "单声道"};
constexpr std::string_view kCH2[] = {
    "单声道"};
// clang-format on

constexpr NamedValueList kLists[] = {
    {"AC1", kAC1},   {"AC2", kAC2},   {"AC3", kAC3},   {"AC4", kAC4},   {"AC5", kAC5},
    {"AC6", kAC6},   {"AC7", kAC7},   {"AC8", kAC8},   {"AC9", kAC9},   {"AC10", kAC10},
    {"AC11", kAC11}, {"AC12", kAC12}, {"AC13", kAC13}, {"AC14", kAC14}, {"AC15", kAC15},
    {"AC16", kAC16}, {"AC17", kAC17}, {"AB1", kAB1},   {"AB2", kAB2},   {"AB3", kAB3},
    {"AB4", kAB4},   {"AB5", kAB5},   {"AR1", kAR1},   {"AR2", kAR2},   {"AR3", kAR3},
    {"AR4", kAR4},   {"AR5", kAR5},   {"AR6", kAR6},   {"AR7", kAR7},   {"AR8", kAR8},
    {"AR9", kAR9},   {"AS1", kAS1},   {"AS2", kAS2},   {"VOL1", kVOL1}, {"CH1", kCH1},
    {"CH2", kCH2},
};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole program.
// Each of its 36 entries pairs a short name with the array of the same name above.
std::span<const NamedValueList> AudioValueLists() { return kLists; }

}  // namespace qv::app
