/*
 * Supplies small translation catalogues that let the tests switch the windows to Arabic, written
 * right to left, and to Japanese without the full language files. Each catalogue is one string of
 * tab-separated rows, and kSamples hands both over under their language codes.
 */
#pragma once
// The sample Arabic and Japanese rows of the helper windows' tests, one set for their two files
// (fixture::SampleLanguages).
#include <string_view>

#include "testing/window_test.h"

namespace helpers_samples {

// A row holds an id or nothing, then the English text, then the translation. The English must
// match the program's text to the letter, and placeholders such as {path} must stay as they are,
// because they are filled in after translation.
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tGet ready for video downloads\tاستعد لتنزيل الفيديو\n"
    "\tDownload videos from YouTube and 1,000+ sites\tنزّل الفيديو من يوتيوب وأكثر من 1000 موقع\n"
    "\tyt-dlp: finds the video\tyt-dlp: يجد الفيديو\n"
    "\tffmpeg: joins picture and sound\tffmpeg: يجمع الصورة والصوت\n"
    "\tFree, official and checked\tمجاني ورسمي ومفحوص\n"
    "\tNot now\tليس الآن\n"
    "\tYes, download them (recommended)\tنعم، نزّلهما (موصى به)\n"
    "\tClose\tإغلاق\n"
    "\tTry again\tأعد المحاولة\n"
    "\tHelpers\tالبرامج المساعدة\n"
    "\tNot installed yet\tلم يُثبَّت بعد\n"
    "\tUse another program...\tاستخدم برنامجًا آخر...\n"
    "\tUse Zaro's own copy\tاستخدم نسخة Zaro\n"
    "\tYour own program: {path} ({version})\tبرنامجك: {path} ({version})\n";
// Keep the same rows as in the Arabic set, so that both languages cover the same texts.
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tGet ready for video downloads\t動画のダウンロードの準備\n"
    "\tDownload videos from YouTube and 1,000+ sites\tYouTube など 1,000 以上のサイトから動画をダウンロード\n"
    "\tyt-dlp: finds the video\tyt-dlp: 動画を見つけます\n"
    "\tffmpeg: joins picture and sound\tffmpeg: 映像と音声をまとめます\n"
    "\tFree, official and checked\t無料・公式・検証済み\n"
    "\tNot now\t今はしない\n"
    "\tYes, download them (recommended)\tはい、ダウンロードする (推奨)\n"
    "\tClose\t閉じる\n"
    "\tTry again\t再試行\n"
    "\tHelpers\tヘルパー\n"
    "\tNot installed yet\tまだインストールされていません\n"
    "\tUse another program...\t別のプログラムを使う...\n"
    "\tUse Zaro's own copy\tZaro のコピーを使う\n"
    "\tYour own program: {path} ({version})\tあなたのプログラム: {path} ({version})\n";

// Being inline, it is one object however many files include the header.
inline const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}},
                                                 {{"helpers_offer_window_test.cpp", "helpers_window_test.cpp"}});
using fixture::use_language;

}  // namespace helpers_samples
