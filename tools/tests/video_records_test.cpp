// yt-dlp's answers read strictly, the look-up record, the choice rows and the progress arithmetic.

#include "tools/video/answer_records.h"
#include "tools/video/choices.h"
#include "tools/video/download_run.h"
#include "tools/video/video_info.h"
#include "tools/video/video_job.h"
#include "tools/video/run_files.h"
#include "tools/video/video_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A record is read whole or not at all: one member of the wrong type makes the read fail and keeps
// nothing. Leaving a member out isn't an error, as "{}" shows: formats comes back as an empty
// list, while title, subtitles and direct come back unset.
TEST(VideoRecords, ReadOrFailAsAWhole) {
  const auto empty = video::read_raw_video("{}").value();
  EXPECT_FALSE(empty.title);
  EXPECT_TRUE(empty.formats.empty());
  EXPECT_FALSE(empty.subtitles);
  EXPECT_FALSE(empty.direct);

  // The pairs sit on both sides of each rule. Null is fine for subtitles but not for formats or
  // direct. Height stops at the largest 32-bit value, so 4294967295 reads and 4294967296 doesn't;
  // filesize does the same at 64 bits. Both must be written as integers, so 1080.0 fails although
  // it is whole. Unknown members such as url are skipped, a repeated title is refused, and after
  // the object white space may follow but not a second object.
  const std::pair<const char*, bool> cases[] = {
      {R"({"formats": []})", true},
      {R"({"formats": null})", false},
      {R"({"subtitles": null})", true},
      {R"({"direct": true})", true},
      {R"({"direct": "yes"})", false},
      {R"({"direct": null})", false},
      {R"({"formats": [{"format_id": "a", "height": 4294967295}]})", true},
      {R"({"formats": [{"format_id": "a", "height": 4294967296}]})", false},
      {R"({"formats": [{"format_id": "a", "height": -1}]})", false},
      {R"({"formats": [{"format_id": "a", "height": 1080.0}]})", false},
      {R"({"formats": [{"format_id": "a", "filesize": 18446744073709551615}]})", true},
      {R"({"formats": [{"format_id": "a", "filesize": 18446744073709551616}]})", false},
      {R"({"formats": [{"format_id": "a", "filesize": 1.5}]})", false},
      {R"({"formats": [{"format_id": 5}]})", false},
      {R"({"formats": [{"ext": "mp4"}]})", false},
      {R"({"formats": [{"format_id": "a", "url": "x", "http_headers": {"A": "b"}}]})", true},
      {R"({"duration": "10"})", false},
      {R"({"title": null, "title": "x"})", false},
      {R"({"subtitles": {"en": null}})", false},
      {R"({"subtitles": {"en": ["English"]}})", false},
      {R"({"subtitles": {"en": [["English"]]}})", true},
      {R"({"subtitles": {"en": [["English", 1]]}})", false},
      {"{}\n", true},
      {"{}{}", false},
      {"", false},
      {R"({"duration": NaN})", false},
  };
  // The text is printed on a mismatch, because the pair's bool alone wouldn't tell which row
  // failed.
  for (const auto& [text, reads] : cases) EXPECT_EQ(video::read_raw_video(text).has_value(), reads) << text;

  // The languages are given as fr, en, de to show that they come back sorted by code and not in
  // the order of the text. A language with an empty track list is still kept at this stage.
  const auto video = video::read_raw_video(
                         R"({"duration": 1830, "formats": [{"format_id": "1"}], "subtitles": {"fr": [], "en": [{}], "de": [{"name": "D"}]}})")
                         .value();
  // The integer 1830 is accepted for duration, which is compared as a floating-point number.
  EXPECT_EQ(video.duration, 1830.0);
  EXPECT_FALSE(video.formats[0].vcodec);
  std::vector<std::string> order;
  for (const auto& [code, tracks] : *video.subtitles) order.push_back(code);
  EXPECT_EQ(order, (std::vector<std::string>{"de", "en", "fr"}));

  const auto kind = video::read_raw_kind(R"({"_type": "playlist", "title": "Mix", "playlist_count": 25})").value();
  EXPECT_EQ(kind.type, "playlist");
  EXPECT_EQ(kind.playlist_count, 25u);
  // An entry can also be an array, its members told apart by position: the sixth value, 3, is
  // playlist_index. An array of one value is too short and fails, although null is accepted in the
  // other places.
  EXPECT_EQ(video::read_raw_entry(R"(["a", null, null, "t", 1.5, 3, null, null, null, null])").value().playlist_index, 3u);
  EXPECT_FALSE(video::read_raw_entry(R"(["a"])"));
}

TEST(VideoLookup, KindTracksAndCache) {
  // std::get throws when the variant holds the other alternative, so this line also checks that
  // the answer was taken for a list.
  const auto list = std::get<video::ListAnswer>(*video::parse_kind(R"({"_type":"playlist","title":"  Mix  ","playlist_count":25})"));
  EXPECT_EQ(list.title, "Mix");
  EXPECT_EQ(list.count, 25u);
  // A title of nothing but spaces is empty after trimming and gives way to a fixed word.
  EXPECT_EQ(std::get<video::ListAnswer>(*video::parse_kind(R"({"_type":"playlist","title":"   "})")).title, "playlist");
  // The type is compared with its case, so "Playlist" isn't a list and the answer is read as a
  // video.
  EXPECT_EQ(std::get<video::VideoInfo>(*video::parse_kind(R"({"_type":"Playlist"})")).title, "video");
  EXPECT_FALSE(video::parse_kind(R"({"formats":[{}]})"));

  // Each entry covers one rule. Format b has the codec "None", which isn't the exact word "none"
  // and so counts as video. Format c states both sizes and d only the approximate one. In the
  // subtitles, live_chat and danmaku are left out, as is xx for having no tracks, but Live_Chat
  // stays because the match heeds case.
  const auto info = video::parse_video_info(
                        R"({"title":" t ","formats":[{"format_id":"a","vcodec":"none","acodec":"opus"},{"format_id":"b","vcodec":"None"},)"
                        R"({"format_id":"c","filesize":1000,"filesize_approx":2000},{"format_id":"d","filesize_approx":2000}],)"
                        R"("subtitles":{"en":[{"name":"English"}],"de":[{"name":"Deutsch"}],"fr":[{}],"live_chat":[{}],"danmaku":[{}],)"
                        R"("Live_Chat":[{}],"xx":[],"es":[{"name":"   "},{"name":"Español"}]}})")
                        .value();
  // Unlike a list's title above, a video's title keeps its outer spaces here.
  EXPECT_EQ(info.title, " t ");
  EXPECT_FALSE(info.formats[0].has_video);
  EXPECT_TRUE(info.formats[0].has_audio);
  EXPECT_TRUE(info.formats[1].has_video);
  // The exact size wins over the approximate one, 1000 over 2000; the approximate one serves when
  // it stands alone.
  EXPECT_EQ(info.formats[2].size, 1000u);
  EXPECT_EQ(info.formats[3].size, 2000u);
  std::vector<std::string> names;
  for (const auto& t : info.subtitles) names.push_back(t.name);
  // A name comes from the first track: es has a blank first name, so its code is shown and
  // "Español" in the second track isn't used. The order ignores case, as byte order would put
  // Live_Chat before es.
  EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "English", "es", "fr", "Live_Chat"}));

  // Spellings of one address share a key: the case of scheme and host and a missing root slash
  // make no difference. Text that doesn't parse as an address is its own key, leading space
  // included.
  EXPECT_EQ(video::probe_cache_key("HTTP://EXAMPLE.com"), video::probe_cache_key("http://example.com/"));
  EXPECT_EQ(video::probe_cache_key(" not a url"), " not a url");
  // The limit lies between these two calls: an answer stored with 599 seconds is found again, one
  // stored with 600 isn't. Each uses its own address so that the first can't answer for the
  // second.
  video::remember_probe_answer("http://cache.test/a", "{}", std::chrono::seconds(599));
  EXPECT_EQ(video::cached_probe_answer("http://cache.test/a"), "{}");
  video::remember_probe_answer("http://cache.test/b", "{}", std::chrono::seconds(600));
  EXPECT_FALSE(video::cached_probe_answer("http://cache.test/b"));

  // The trimmed title is compared with the last path segment less its last extension. So "clip"
  // matches clip.mp4 but "clip.mp4" doesn't, and archive.tar.gz loses just ".gz". An address
  // ending in a slash has no file name to match.
  EXPECT_TRUE(video::title_is_file_name(" clip ", "http://a/media/clip.mp4"));
  EXPECT_FALSE(video::title_is_file_name("clip.mp4", "http://a/media/clip.mp4"));
  EXPECT_FALSE(video::title_is_file_name("media", "http://a/media/"));
  EXPECT_TRUE(video::title_is_file_name("archive.tar", "http://a/archive.tar.gz"));
}

TEST(VideoChoices, RowsForHeightsSoundAndConversions) {
  const auto info = video::parse_video_info(
                        R"({"duration":200,"formats":[)"
                        R"({"format_id":"1080","height":1080,"ext":"webm","acodec":"none","filesize":50000000,"fps":59.94},)"
                        R"({"format_id":"720","height":720,"ext":"mp4","filesize":20000000,"fps":30},)"
                        R"({"format_id":"a1","vcodec":"none","ext":"m4a","filesize":3000000},)"
                        R"({"format_id":"a2","vcodec":"none","ext":"webm","filesize":4000000}]})")
                        .value();
  // The count is asserted before any row is read, since indexing past the end of a vector is
  // undefined.
  const auto rows = video::format_choices(info, true);
  ASSERT_EQ(rows.size(), 10u);
  // The 1080 format has no sound, so its size includes the larger audio format: 50000000 + 4000000
  // = 54000000. Its 59.94 frames a second are shown as 60.
  EXPECT_EQ(rows[0], (video::FormatChoice{54000000, "1080p 60fps MP4", "bv*[height=1080]+ba/b[height=1080]", "mp4"}));
  // The 720 format doesn't say "none" for its audio, so it counts as having sound and nothing is
  // added to its size. Its 30 frames a second don't appear in the label.
  EXPECT_EQ(rows[1].size, 20000000u);
  EXPECT_EQ(rows[1].label, "720p MP4");
  EXPECT_EQ(rows[2], (video::FormatChoice{4000000, "Audio only original WEBM", "ba", "webm"}));
  // Over the 200 seconds of this video, 6125000 bytes come to 245000 bits a second; the 8000000 of
  // the next row come to 320000.
  EXPECT_EQ(rows[3], (video::FormatChoice{6125000, "Audio only MP3 VBR", "mp3:0", "mp3"}));
  EXPECT_EQ(rows[4].size, 8000000u);
  EXPECT_EQ(rows[8], (video::FormatChoice{4000000, "Audio only OPUS", "opus:", "opus"}));
  EXPECT_EQ(rows[9].size, 22500000u);

  const auto plain = video::format_choices(info, false);
  ASSERT_EQ(plain.size(), 2u);
  // With false there is no joining of separate streams: the selector has no "+ba" part, and the
  // silent 1080 format no longer leads the rows.
  EXPECT_EQ(plain[0], (video::FormatChoice{20000000, "720p MP4", "b[height=720]", "mp4"}));

  // A bit rate gets a "K" for yt-dlp, while 0 is passed bare. The text must match exactly: a
  // leading zero, an unlisted rate, an empty rate and capitals are all refused.
  EXPECT_EQ(video::mp3_quality("mp3:320"), "320K");
  EXPECT_EQ(video::mp3_quality("mp3:0"), "0");
  for (const char* s : {"mp3:0320", "mp3:64", "mp3:", "MP3:320"}) EXPECT_FALSE(video::mp3_quality(s)) << s;
  EXPECT_EQ(video::audio_conversion("opus:"), (video::AudioConversion{"opus", std::nullopt}));
  EXPECT_FALSE(video::audio_conversion("opus:x"));

  video::VideoInfo captions;
  captions.language = "ja";
  captions.subtitles = {{"en", "English"}, {"fr", "French"}};
  captions.automatic_captions = {{"en", "English"}, {"en-orig", "E"}, {"de", "D"}, {"es", "S"}, {"ja", "J"}};
  std::vector<std::string> codes;
  // Automatic captions get a star to tell them from the written ones. Automatic en is dropped
  // because a written en exists; en-orig stays, de is the language passed in and ja the video's
  // own, while es is none of these and is left out.
  for (const auto& r : video::subtitle_languages(captions, "de")) codes.push_back(r.code + (r.automatic ? "*" : ""));
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "fr", "en-orig*", "de*", "ja*"}));
}

TEST(VideoProgress, EstimatesNeverShowDoneEarly) {
  struct Case {
    std::optional<std::uint64_t> expected;
    std::vector<const char*> lines;
    std::uint64_t downloaded;
    std::optional<std::uint64_t> total;
    double speed;
  };
  // The columns of a line are bytes so far, total, estimated total and speed, with NA for unknown.
  // The estimate stands in for a missing total, and the expected size for both. In the fourth case
  // a second file begins, so the finished 1000 bytes are added to both numbers: 1000 + 10 = 1010
  // and 1000 + 200 = 1200. In the last, 1000 of 1000 is shown as 1000 of 1001, so the job doesn't
  // look done yet.
  const Case cases[] = {
      {std::nullopt, {"500 NA 1000 250000"}, 500, 1000, 250000},
      {std::nullopt, {"0 NA NA NA"}, 0, std::nullopt, 0},
      {2000, {"500 NA NA NA"}, 500, 2000, 0},
      {std::nullopt, {"1000 1000 NA NA", "10 200 NA NA"}, 1010, 1200, 0},
      {std::nullopt, {"1000 1000"}, 1000, 1001, 0},
  };
  for (const auto& c : cases) {
    // The tally carries finished files from one line to the next, so every case needs a new one.
    auto tally = video::new_tally(c.expected);
    video::JobStatus status;
    for (const char* line : c.lines) video::apply_progress(tally, status, line);
    EXPECT_EQ(status.downloaded, c.downloaded) << c.lines.back();
    EXPECT_EQ(status.total, c.total) << c.lines.back();
    EXPECT_EQ(status.speed, c.speed) << c.lines.back();
  }
}

TEST(VideoJobPlan, ArgumentsForTheChoice) {
  // The run must appear unbroken and in order, which ties a flag to its value; where it stands
  // among the other arguments doesn't matter.
  const auto contains_run = [](const std::vector<std::string>& args, const std::vector<std::string>& run) {
    return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
  };
  video::VideoJobRequest r{.ytdlp = "/usr/bin/yt-dlp", .address = "http://a/", .selector = "mp3:192",
                           .folder = "/tmp/out", .name = "50% off", .limit = 10240};
  r.subs.langs = {"en"};
  auto plan = video::plan_job(r, {}).value();
  // yt-dlp writes into the target's own folder, its name's per-cent signs doubled as the name's.
  EXPECT_EQ(plan.target, "/tmp/out/50% off.mp3");
  EXPECT_TRUE(contains_run(plan.download_args, {"-f", "ba/b", "-o", "/tmp/out/.50%% off.mp3.vorq/50%% off.%(ext)s"}));
  EXPECT_TRUE(contains_run(plan.download_args, {"-x", "--audio-format", "mp3", "--audio-quality", "192K"}));
  EXPECT_TRUE(contains_run(plan.download_args, {"--limit-rate", "10240"}));
  EXPECT_FALSE(plan.subs_run);

  // 64 isn't an accepted MP3 rate, so this isn't taken as a conversion and goes to yt-dlp
  // unchanged as a format selector.
  r.selector = "mp3:64";
  r.ffmpeg = "/usr/bin/ffmpeg";
  r.subs = {{"en", "de"}, false, true};
  plan = video::plan_job(r, {"--referer", "http://a/"}).value();
  EXPECT_TRUE(contains_run(plan.download_args, {"-f", "mp3:64"}));
  // The caller's extra arguments come after the subtitle ones, and ffmpeg is given by its folder,
  // not its own path.
  EXPECT_TRUE(contains_run(plan.download_args, {"--sub-langs", "en,de", "--sub-format", "srt/best", "--convert-subs",
                                                "srt", "--embed-subs", "--ignore-errors", "--referer", "http://a/",
                                                "--ffmpeg-location", "/usr/bin", "--merge-output-format", "mp4"}));
  EXPECT_FALSE(contains_run(plan.download_args, {"--write-subs"}));
  ASSERT_TRUE(plan.subs_run);
  EXPECT_TRUE(plan.subs_run->embed);

  // A name is one file name in the folder whatever it holds.
  r.name = "../../etc/x";
  r.target_name = "../../etc/x.mp4";
  plan = video::plan_job(r, {}).value();
  // A separator left in the name would show here, since the target's parent would no longer be the
  // folder itself.
  EXPECT_EQ(plan.target.parent_path(), "/tmp/out");
  EXPECT_EQ(plan.template_path.parent_path(), video::work_folder(plan.target));
  EXPECT_EQ(plan.template_path.parent_path().parent_path(), "/tmp/out");

  // The options ask for embedding, but the false argument turns it off and the subtitles are
  // written as files. "all" gets live_chat taken out of it.
  EXPECT_EQ(video::subtitle_args({{"all"}, false, true}, false),
            (std::vector<std::string>{"--write-subs", "--sub-langs", "all,-live_chat", "--sub-format", "srt/vtt/best",
                                      "--ignore-errors"}));
  EXPECT_EQ(video::start_video_job({.ytdlp = "/usr/bin/yt-dlp", .address = "http://a/\nb"}).error(),
            proc::ToolError::bad_argument());
  // yt-dlp would read an address that starts with dashes as an option, so it is refused before a
  // job starts.
  EXPECT_EQ(video::start_video_job({.ytdlp = "/usr/bin/yt-dlp", .address = "--exec=id"}).error().kind,
            proc::ToolError::Kind::NotWeb);
}

TEST(VideoRunnerHelpers, FallbackSubtitlesAndNames) {
  // The exact height becomes an upper bound, followed by choices with no height at all. A selector
  // without a height has nothing to loosen.
  EXPECT_EQ(video::nearest_quality_selector("bv*[height=720]+ba/b[height=720]"),
            "bv*[height<=720]+ba/b[height<=720]/bv*+ba/bv*");
  EXPECT_FALSE(video::nearest_quality_selector("b"));

  // The first warning for a language counts, so the later "other" for en is ignored. The 429
  // answer leaves the reason unset, and the text for de is trimmed of its extra colon and spaces.
  const auto failures = video::subtitle_failures({
      "WARNING: Unable to download video subtitles for 'en': HTTP Error 429: Too Many Requests",
      "WARNING: Unable to download video subtitles for 'de':: Not found ",
      "WARNING: Unable to download video subtitles for 'en': other",
      "WARNING: something else",
  });
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], (std::pair<std::string, std::optional<std::string>>{"en", std::nullopt}));
  EXPECT_EQ(failures[1].second, "Not found");

  const auto info = nlohmann::json::parse(R"({"subtitles":{"en":[{"name":" English "}]},"automatic_captions":{"de":[{"name":"  "}]}})");
  EXPECT_EQ(video::subtitle_display_name(info, "en"), "English");
  EXPECT_EQ(video::subtitle_display_name(info, "de"), "de");
  EXPECT_EQ(video::subtitle_display_name(info, "fr"), "fr");
}

}  // namespace
