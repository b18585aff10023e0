/*
 * Two translation tables, held as tab-separated text, are paired with their language codes and
 * handed to one shared registration object. A row has three fields: a kind mark (empty for plain
 * text), the English text or id, and the translation. The tests look up nodes by translated text,
 * so a key has to match the English string in the window exactly, down to its punctuation.
 */
#pragma once
// The sample Arabic and Japanese rows of the torrent windows' tests, one set for their three files:
// the torrent files, torrent settings and add-torrent windows' rows together, installed when those
// files' tests start (fixture::SampleLanguages).
#include <string_view>

#include "testing/window_test.h"

namespace torrent_samples {

// Text in braces is a placeholder and appears unchanged in the translation. The @plural row splits
// its forms with a bar: English has two, while Arabic has six, in the order zero, one, two, few,
// many, other, so dropping one would shift the forms after it.
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tTorrent files\tملفات التورنت\n"
    "\tSelect all\tتحديد الكل\n"
    "\tFile\tالملف\n"
    "\tSize\tالحجم\n"
    "\tDone\tتم\n"
    "\tOpen\tفتح\n"
    "\tOpen folder\tفتح المجلد\n"
    "\tClose\tإغلاق\n"
    "\tSkipped\tمتخطى\n"
    "\tTorrent settings\tإعدادات التورنت\n"
    "\tLooking for peers...\tجارٍ البحث عن نظراء...\n"
    "\tNo peers yet. Few people may share this torrent, or a firewall, a VPN or the network may be blocking "
    "BitTorrent.\tلا نظراء بعد. ربما قلّة يشاركون هذا التورنت، أو يحجب جدار ناري أو VPN أو الشبكة اتصالات BitTorrent.\n"
    "\tKeep sharing torrents after they finish\tمواصلة مشاركة التورنتات بعد اكتمالها\n"
    "\tStop sharing at a share ratio of\tإيقاف المشاركة عند نسبة مشاركة\n"
    "\tStop sharing after sharing for\tإيقاف المشاركة بعد مشاركة لمدة\n"
    "\tminutes\tدقيقة\n"
    "\tAccept incoming connections\tقبول الاتصالات الواردة\n"
    "\tPort:\tالمنفذ:\n"
    "\tFind peers through the DHT\tالبحث عن النظراء عبر DHT\n"
    "\tFind peers on the local network\tالبحث عن النظراء في الشبكة المحلية\n"
    "\tLimit uploading for all torrents to\tتحديد الرفع لكل التورنتات إلى\n"
    "\tKBytes/sec\tك.بايت/ث\n"
    "\tCancel\tإلغاء\n"
    "\tOK\tموافق\n"
    "\tAdd torrent\tإضافة تورنت\n"
    "\tTorrent\tالتورنت\n"
    "\tLook up\tبحث\n"
    "\tName\tالاسم\n"
    "\tSelect none\tإلغاء التحديد\n"
    "\tSave to\tحفظ في\n"
    "\tSelected: {files}, {size}\tالمحدد: {files}، {size}\n"
    "\tFiles go to: {folder}\tتُحفظ الملفات في: {folder}\n"
    "\t{name}  ({files}, {size})\t{name}  ({files}، {size})\n"
    "\tDownload in order\tالتنزيل بالترتيب\n"
    "\tDownload Now\tنزّل الآن\n"
    "\tLater\tلاحقًا\n"
    "@plural\t{n} file|{n} files\t{n} ملف|{n} ملف|{n} ملفان|{n} ملفات|{n} ملفًا|{n} ملف\n";
// A shorter set than the Arabic one: it ends at OK, with no add-torrent rows and no plural row.
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tTorrent files\tトレントのファイル\n"
    "\tSelect all\tすべて選択\n"
    "\tFile\tファイル\n"
    "\tSize\tサイズ\n"
    "\tDone\t完了\n"
    "\tOpen\t開く\n"
    "\tOpen folder\tフォルダーを開く\n"
    "\tClose\t閉じる\n"
    "\tSkipped\tスキップ\n"
    "\tTorrent settings\tトレント設定\n"
    "\tKeep sharing torrents after they finish\t完了後もトレントの共有を続ける\n"
    "\tStop sharing at a share ratio of\t共有比率がこの値で共有を止める\n"
    "\tStop sharing after sharing for\tこの時間共有したら止める\n"
    "\tminutes\t分\n"
    "\tAccept incoming connections\t着信接続を受け付ける\n"
    "\tPort:\tポート:\n"
    "\tFind peers through the DHT\tDHT でピアを探す\n"
    "\tFind peers on the local network\tローカルネットワークでピアを探す\n"
    "\tLimit uploading for all torrents to\tすべてのトレントのアップロードを制限\n"
    "\tKBytes/sec\tKB/秒\n"
    "\tCancel\tキャンセル\n"
    "\tOK\tOK\n";

// Being inline, this is one object however many test sources include the header. The views it is
// given point at string literals, which last for the whole run.
inline const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}},
                                                 {{"torrent_files_window_test.cpp", "torrent_settings_window_test.cpp",
                                                   "add_torrent_window_test.cpp"}});

}  // namespace torrent_samples
