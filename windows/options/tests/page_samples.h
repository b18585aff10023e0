/*
 * Holds two tables of text, one per language, that pair English interface strings with their
 * translations. Each row is a tab, the English text, a tab, the translation and a newline, and
 * adjacent literals join into one string per language. The views point at string literals, so they
 * stay valid for the whole run and need no owner.
 */
#pragma once
// Sample translations of the Sounds page and the browser list for the window tests, given to the
// catalogue beside the window's own samples.
#include <string_view>

namespace options_test {

// Rows are told apart only by their tabs and newlines, so a row that loses its closing \n runs
// into the next one, and a tab inside a text would add a field. "Test browser integration..." and
// "Test browser integration" are separate rows, differing only in the dots. The Arabic is stored
// in reading order, so the dots of "Browse..." come last in the string though they show at the
// left.
inline constexpr std::string_view kArabicPages =
    "\tSound settings\tإعدادات الصوت\n"
    "\tSelect sounds for Zaro Download events\tاختر أصواتًا لأحداث زارو للتنزيل\n"
    "\tEvent\tالحدث\n"
    "\tSound file\tملف الصوت\n"
    "\tSounds\tالأصوات\n"
    "\tDownload complete\tاكتمل التنزيل\n"
    "\tDownload failed\tفشل التنزيل\n"
    "\tQueue processing started\tبدأت معالجة قائمة الانتظار\n"
    "\tQueue processing stopped/finished\tتوقفت معالجة قائمة الانتظار أو انتهت\n"
    "\tBrowse...\tاستعراض...\n"
    "\tPlay\tتشغيل\n"
    "\tCapture downloads from the following browsers:\tالتقاط التنزيلات من المتصفحات التالية:\n"
    "\tTest browser integration...\tاختبار التكامل مع المتصفح...\n"
    "\tAdd browser...\tإضافة متصفح...\n"
    "\tTest browser integration\tاختبار التكامل مع المتصفح\n"
    "\tClose\tإغلاق\n"
    "\tAdvanced browser integration is on\tالتكامل المتقدم مع المتصفح مفعّل\n"
    "\tThis is the installed copy, not a portable one\tهذه هي النسخة المثبتة وليست نسخة محمولة\n"
    "\tThe browsers can find Zaro Download\tيمكن للمتصفحات العثور على زارو للتنزيل\n"
    "\tThe helper program the browsers start is missing\tالبرنامج المساعد الذي تشغله المتصفحات مفقود\n"
    "\tNo browser's extension has connected yet\tلم تتصل إضافة أي متصفح بعد\n"
    "\tHow to fix it\tكيف تصلحه\n"
    "\tSet it up\tإعداده\n";

// Has the Arabic table's rows in the same order plus a last one, "Customize Zaro Download panels
// in browsers", whose translation is far longer than its English.
inline constexpr std::string_view kJapanesePages =
    "\tSound settings\tサウンドの設定\n"
    "\tSelect sounds for Zaro Download events\tZaro Download のイベントのサウンドを選ぶ\n"
    "\tEvent\tイベント\n"
    "\tSound file\tサウンド ファイル\n"
    "\tSounds\tサウンド\n"
    "\tDownload complete\tダウンロード完了\n"
    "\tDownload failed\tダウンロード失敗\n"
    "\tQueue processing started\tキューの処理を開始\n"
    "\tQueue processing stopped/finished\tキューの処理を停止または終了\n"
    "\tBrowse...\t参照...\n"
    "\tPlay\t再生\n"
    "\tCapture downloads from the following browsers:\t次のブラウザーからダウンロードを取り込む:\n"
    "\tTest browser integration...\tブラウザー連携をテスト...\n"
    "\tAdd browser...\tブラウザーを追加...\n"
    "\tTest browser integration\tブラウザー連携のテスト\n"
    "\tClose\t閉じる\n"
    "\tAdvanced browser integration is on\t高度なブラウザー連携がオン\n"
    "\tThis is the installed copy, not a portable one\tポータブル版ではなくインストール版\n"
    "\tThe browsers can find Zaro Download\tブラウザーが Zaro Download を見つけられる\n"
    "\tThe helper program the browsers start is missing\tブラウザーが起動する補助プログラムがない\n"
    "\tNo browser's extension has connected yet\tブラウザーの拡張機能はまだ接続していない\n"
    "\tHow to fix it\t直し方\n"
    "\tSet it up\t設定する\n"
    "\tCustomize Zaro Download panels in browsers\tブラウザーに表示される Zaro Download のダウンロード パネルを自分の好みに合わせて細かく設定する\n";

}  // namespace options_test
