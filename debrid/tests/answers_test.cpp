/*
 * Literal HTTP statuses and JSON bodies go into the readers for Real-Debrid, AllDebrid and
 * Premiumize, and the typed record or DebridError that comes back is compared with the expected
 * one; no network is involved. AllDebrid and Premiumize bodies pass through a read_answer that
 * judges status and envelope first and then hands the payload to the reader given as its last
 * argument. Real-Debrid has no envelope here: map_error judges failures and the record readers
 * take a bare body. Tables with named rows cover the verdicts, and single checks after them look
 * at the field values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "debrid/alldebrid_answer.h"
#include "debrid/debrid_error.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_errors.h"
#include "debrid/service_id.h"
#include "debrid/shown_text.h"

namespace {

using debrid::DebridError;
using debrid::DebridErrorKind;
using C = DebridErrorKind::Code;
using namespace std::chrono_literals;

// Relies on DebridErrorKind converting to DebridError, so a table column can hold ordinary kinds
// beside DebridError::unsupported(), which is not built from a kind.
DebridError other(std::string text) { return DebridErrorKind::other(std::move(text)); }
DebridError kind(C code) { return DebridErrorKind::of(code); }
// Expected wherever a body arrived but can't be read as the record asked for. The same kind of
// body under a 5xx status is expected as ServiceDown instead.
const DebridError kUnreadable = other("an answer Zaro can't read");

// nested(3) gives "[[[]]]". Zero levels give an empty text, which is no JSON value, so callers
// need at least one.
std::string nested(int levels) {  // `levels` arrays inside the `e` member of one node
  std::string s;
  for (int i = 0; i < levels; ++i) s += '[';
  for (int i = 0; i < levels; ++i) s += ']';
  return s;
}

TEST(DebridErrors, DisplayTexts) {
  EXPECT_EQ(debrid::display_error_kind(DebridErrorKind::of(C::SignIn)), "sign in again");
  // The 30 s wait is carried by the error but does not show up in its text.
  EXPECT_EQ(debrid::display_error_kind(DebridErrorKind::too_many_requests(30s)), "too many requests; slowing down");
  EXPECT_EQ(debrid::display_error_kind(DebridErrorKind::of(C::TorrentUnavailable)),
            "the torrent can't be downloaded (nobody shares it, or its link can't be read)");
  EXPECT_EQ(debrid::display_error_kind(DebridErrorKind::unsafe_name("..\\x")),
            "a file's name can't be written safely: ..\\x");
  EXPECT_EQ(debrid::display_error_kind(DebridErrorKind::other("as is")), "as is");
  // The unsupported error is distinct from the kinds, and as_kind() folds it into a plain text for
  // callers that only handle kinds.
  EXPECT_EQ(DebridError::unsupported().as_kind(), DebridErrorKind::other("this file host isn't supported"));
}

TEST(DebridErrors, ServiceIdsAndShownTexts) {
  EXPECT_EQ(debrid::check_service_id("AbC-12_x").value(), "AbC-12_x");
  // Each of these is refused whole instead of being escaped or trimmed: the empty id, and ids with
  // a slash, a space, dots, a non-ASCII letter or a question mark. Letters of both cases, digits,
  // '-' and '_' pass unchanged above.
  for (const char* bad : {"", "a/b", "a b", "..", "caf\xC3\xA9", "1?x=2"}) {
    EXPECT_EQ(debrid::check_service_id(bad).error(), DebridErrorKind::other("the service gave an id Zaro can't use"))
        << bad;
  }
  // The newline turns into a space so the words stay apart, while \x01 and \x7F vanish without
  // leaving one. U+0085, two bytes in UTF-8, adds nothing to the space before it, and both ends
  // are trimmed.
  EXPECT_EQ(debrid::shown_text("  two\nlines\x01\x7F \xC2\x85x  "), "two lines x");
  const std::string long_text(400, 'a');
  // Longer text is cut to 300 characters with nothing appended, so no ellipsis counts towards the
  // size.
  EXPECT_EQ(debrid::shown_text(long_text).size(), 300u);
  std::string wide;
  // 350 two-byte characters make 700 bytes. A limit counted in bytes would leave 300 of them, so
  // the 600 below shows that characters are counted.
  for (int i = 0; i < 350; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(debrid::shown_text(wide).size(), 600u);  // 300 two-byte characters, none split
}

// A listed error_code decides whatever the HTTP status is: code 8 means SignIn under 401 and 503
// alike. An unlisted code under 400 falls back to the service's own error text, then to "HTTP
// 400". Without a code the status decides.
TEST(RealDebridErrors, CodeWinsThenStatus) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    // Passed on to map_error; the two rows that set it expect it back inside too_many_requests.
    std::optional<std::chrono::seconds> retry;
    DebridError want;
  };
  const Case cases[] = {
      {"code 8 under 401", 401, R"({"error":"bad_token","error_code":8})", {}, kind(C::SignIn)},
      {"code 8 under 503", 503, R"({"error":"bad_token","error_code":8})", {}, kind(C::SignIn)},
      {"code 16 unsupported", 200, R"({"error_code":16})", {}, DebridError::unsupported()},
      {"unlisted code with text", 400, R"({"error":"hoster_in_maintenance","error_code":7})", {}, other("hoster_in_maintenance")},
      {"unlisted code without text", 400, R"({"error_code":7})", {}, other("HTTP 400")},
      {"code -1", 400, R"({"error_code":-1})", {}, kind(C::ServiceDown)},
      {"code -2", 400, R"({"error_code":-2})", {}, other("HTTP 400")},
      {"code 37", 400, R"({"error_code":37})", {}, other("HTTP 400")},
      {"code 34 keeps the wait", 400, R"({"error_code":34})", 5s, DebridErrorKind::too_many_requests(5s)},
      {"503 empty", 503, "", {}, kind(C::FileUnavailable)},
      {"503 not json", 503, "<html>", {}, kind(C::FileUnavailable)},
      {"502", 502, "", {}, kind(C::ServiceDown)},
      {"404 empty", 404, "", {}, other("HTTP 404")},
      {"429 with wait", 429, "", 30s, DebridErrorKind::too_many_requests(30s)},
      {"429 without wait", 429, "", {}, DebridErrorKind::too_many_requests(std::nullopt)},
      {"null code", 403, R"({"error":"x","error_code":null})", {}, kind(C::AccountBlocked)},
      {"text cleaned", 400, "{\"error\":\" a\\u0007b \",\"error_code\":99}", {}, other("ab")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(realdebrid::map_error(c.status, c.body, c.retry), c.want) << c.name;
  }
}

// The status alone can overrule a good body: 503 with "success" still means too many requests,
// while 404 with "success" reads normally. If the body isn't JSON, 502 gives ServiceDown and 404
// gives kUnreadable.
TEST(AllDebridAnswers, EnvelopeVerdicts) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    std::optional<DebridError> want;  // none: reads
  };
  // Status words and error codes match by exact case, so "Success" and "link_down" miss. An
  // unlisted code yields the message, or the code itself if there is no message. The array
  // envelope is positional and needs all three places, the last one null on success. Sizes must be
  // written as integers: 1.0 and 1e3 are refused although their values are whole. Unknown members
  // are skipped, but a repeated member is an error even if its first value is null.
  const Case cases[] = {
      {"success", 200, R"({"status":"success","data":{"link":"https://x/f"}})", {}},
      {"4xx with success reads", 404, R"({"status":"success","data":{}})", {}},
      {"no data no error", 200, R"({"status":"success"})", kind(C::ServiceDown)},
      {"null data", 200, R"({"status":"success","data":null})", kind(C::ServiceDown)},
      {"capital S", 200, R"({"status":"Success","data":{}})", kind(C::ServiceDown)},
      {"error code", 200, R"({"status":"error","error":{"code":"LINK_DOWN","message":"gone"}})", kind(C::FileUnavailable)},
      {"lower-case code", 200, R"({"status":"error","error":{"code":"link_down","message":"gone"}})", other("gone")},
      {"unlisted code", 200, R"({"status":"error","error":{"code":"NEW_CODE"}})", other("NEW_CODE")},
      {"blocked", 200, R"({"status":"error","error":{"code":"AUTH_BLOCKED"}})", kind(C::NeedsApproval)},
      {"host unsupported", 200, R"({"status":"error","error":{"code":"LINK_HOST_NOT_SUPPORTED"}})", DebridError::unsupported()},
      {"503 success", 503, R"({"status":"success","data":{}})", DebridErrorKind::too_many_requests(std::nullopt)},
      {"502 not json", 502, "oops", kind(C::ServiceDown)},
      {"404 not json", 404, "oops", kUnreadable},
      {"no status", 200, R"({"data":{}})", kUnreadable},
      {"data twice", 200, R"({"status":"success","data":null,"data":{}})", kUnreadable},
      {"array envelope", 200, R"(["success",{"link":"l"},null])", {}},
      {"short array envelope", 200, R"(["success",{"link":"l"}])", kUnreadable},
      {"null link", 200, R"({"status":"success","data":{"link":null}})", kUnreadable},
      {"fraction size", 200, R"({"status":"success","data":{"filesize":1.0}})", kUnreadable},
      {"exponent size", 200, R"({"status":"success","data":{"filesize":1e3}})", kUnreadable},
      {"string size", 200, R"({"status":"success","data":{"filesize":"12"}})", kUnreadable},
      {"trailing value", 200, R"({"status":"success","data":{}} {})", kUnreadable},
      {"extra members", 200, R"({"status":"success","data":{"x":[1,{"y":2}]},"demo":true})", {}},
  };
  for (const Case& c : cases) {
    auto got = alldebrid::read_answer(c.status, c.body, std::nullopt, alldebrid::read_unlock);
    if (c.want) {
      // ASSERT leaves the test at once, because error() may only be asked of an answer that
      // failed. The price is that later rows don't run after such a failure.
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), *c.want) << c.name;
    } else {
      EXPECT_TRUE(got) << c.name;
    }
  }
  // A null filename reads as missing, whereas a null link was refused above. The negative filesize
  // is kept as it came, and the 30 s wait leaves no trace on a good answer.
  auto unlock = alldebrid::read_answer(
      200, R"({"status":"success","data":{"link":"https://h/f","filename":null,"filesize":-4,"delayed":77}})", 30s,
      alldebrid::read_unlock);
  ASSERT_TRUE(unlock);
  EXPECT_EQ(*unlock, (alldebrid::Unlock{"https://h/f", std::nullopt, -4, 77}));
}

TEST(AllDebridAnswers, RecordsAndOneOrMany) {
  // Splices the given JSON in as the `magnets` member of a good envelope, so each check below
  // varies only that value.
  auto magnets = [](const std::string& value) {
    return alldebrid::read_answer(200, R"({"status":"success","data":{"magnets":)" + value + "}}", std::nullopt,
                                  alldebrid::read_magnets);
  };
  // The field order here is also the order of the elements in the array form of a record.
  const alldebrid::AdMagnet m{"name", 10, "Downloading", 1, 4};
  const std::string obj = R"({"filename":"name","size":10,"status":"Downloading","statusCode":1,"downloaded":4})";
  EXPECT_EQ(magnets(obj).value().magnets, std::vector{m});
  EXPECT_EQ(magnets("[" + obj + "]").value().magnets, std::vector{m});
  // An array can be a list of records or one record written by position. This one starts with a
  // text and is taken as a single record; the one above starts with an object and is taken as a
  // list.
  EXPECT_EQ(magnets(R"(["name",10,"Downloading",1,4])").value().magnets, std::vector{m});  // one, array form
  // An empty array is an empty list, not a positional record with its fields missing.
  EXPECT_TRUE(magnets("[]").value().magnets.empty());
  // An empty object is one record with default fields, since members of the object form may be
  // left out.
  EXPECT_EQ(magnets("{}").value().magnets, std::vector{alldebrid::AdMagnet{}});
  // Positional records must have the exact length, so six elements for five fields fail. Null is
  // neither an empty list nor a record, and a negative size is refused here, unlike the filesize
  // of an unlock.
  for (const char* bad : {"null", "5", R"(["a",1,"s",1,2,3])", R"({"size":-1})", R"({"size":1.5})",
                          R"({"statusCode":1,"statusCode":2})"}) {
    EXPECT_EQ(magnets(bad).error(), kUnreadable) << bad;
  }
  // The list may be empty, but the `magnets` member itself has to be there.
  EXPECT_FALSE(alldebrid::read_answer(200, R"({"status":"success","data":{}})", std::nullopt, alldebrid::read_magnets));

  // Nodes in object form and in array form are mixed in one tree, and both must end up as the same
  // AdNode type.
  auto files = alldebrid::read_answer(
      200,
      R"({"status":"success","data":{"magnets":[{"id":1,"files":[{"n":"dir","e":[["a.bin",3,"https://h/a"]]},{"n":"b","s":5,"l":"https://h/b"}]}]}})",
      std::nullopt, alldebrid::read_files);
  ASSERT_TRUE(files);
  const auto& top = files->magnets.at(0).files;
  // Checked with ASSERT because top[0] and top[1] below do no bounds check of their own.
  ASSERT_EQ(top.size(), 2u);
  // The array form had three elements; the fourth field, left out there, comes back empty.
  EXPECT_EQ(top[0].e.at(0), (alldebrid::AdNode{"a.bin", 3, "https://h/a", {}}));
  EXPECT_EQ(top[1], (alldebrid::AdNode{"b", 5, "https://h/b", {}}));
  // Two elements are too few for a node in array form. The bad node sits deep inside a magnet, yet
  // it fails the whole answer instead of being skipped.
  EXPECT_FALSE(alldebrid::read_answer(200, R"({"status":"success","data":{"magnets":[{"files":[["a",3]]}]}})",
                                      std::nullopt, alldebrid::read_files));

  // Only the status is required: a missing time_left becomes 0 and the last field stays empty. The
  // reverse case below, time_left without a status, is refused.
  auto delayed = alldebrid::read_answer(200, R"({"status":"success","data":{"status":1}})", std::nullopt,
                                        alldebrid::read_delayed);
  EXPECT_EQ(delayed.value(), (alldebrid::Delayed{1, 0, std::nullopt}));
  EXPECT_FALSE(alldebrid::read_answer(200, R"({"status":"success","data":{"time_left":3}})", std::nullopt,
                                      alldebrid::read_delayed));
  // An entry can fail on its own inside a successful answer. Its error stays with that entry as
  // the service's raw code, not mapped to a DebridErrorKind, and the entry before it keeps its id.
  auto uploaded = alldebrid::read_answer(
      200, R"({"status":"success","data":{"magnets":[{"name":"n","hash":"h","id":42},{"error":{"code":"MAGNET_INVALID_URI"}}]}})",
      std::nullopt, alldebrid::read_uploaded);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->magnets.at(0).id, 42);
  EXPECT_EQ(uploaded->magnets.at(1).error->code, "MAGNET_INVALID_URI");
}

TEST(AllDebridAnswers, NestingLimit) {
  // The envelope is level 1, `data` 2, `magnets` 3, the entry 4, `files` 5, the node 6, `e` 7.
  auto at_depth = [](int total) {
    // Six levels are used up before the nested arrays start, so at_depth(127) asks for 121 arrays
    // and at_depth(128) for 122. A total below 7 would leave the member without a value and break
    // the JSON.
    return R"({"status":"success","data":{"magnets":[{"files":[{"e":)" + nested(total - 6) + "}]}]}}";
  };
  // The reader ignores the value it is given, because these empty arrays need not form valid
  // records. Success therefore shows just that 127 levels pass the parse.
  EXPECT_TRUE(alldebrid::read_answer(200, at_depth(127), std::nullopt, [](const json::Value&) {
    return std::expected<int, json::Error>(1);
  }));
  EXPECT_EQ(alldebrid::read_answer(200, at_depth(128), std::nullopt, alldebrid::read_files).error(), kUnreadable);
}

// These readers take the body alone, without status or wait. The id has to be a text, a repeated
// member fails even when both values agree, and after the object only white space may follow.
TEST(RealDebridAnswers, Records) {
  EXPECT_EQ(realdebrid::read_added(R"({"id":"ABC","uri":"x"})").value().id, "ABC");
  EXPECT_FALSE(realdebrid::read_added(R"({"id":12})"));
  EXPECT_FALSE(realdebrid::read_added(R"({})"));
  EXPECT_FALSE(realdebrid::read_added(R"({"id":"a","id":"a"})"));
  EXPECT_FALSE(realdebrid::read_added(R"({"id":"a"} {"id":"b"})"));
  EXPECT_TRUE(realdebrid::read_added("{\"id\":\"a\"} \r\n\t"));

  // No member of this record is required, in contrast to the id of read_added.
  EXPECT_EQ(realdebrid::read_info("{}").value(), realdebrid::RdInfo{});
  // The integer 100 is accepted for the floating-point progress, and `selected` is a number that
  // keeps its value 2 instead of being reduced to true or false.
  auto info = realdebrid::read_info(
      R"({"filename":"t","status":"downloaded","progress":100,"files":[{"path":"/a","bytes":3,"selected":2}],"links":["https://h/1"]})");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->progress, 100.0);
  EXPECT_EQ(info->files.at(0), (realdebrid::RdFile{"/a", 3, 2}));
  // Missing and null differ: leaving progress or links out is fine, as shown above, but an
  // explicit null is an error. Types aren't converted either, so true is no number and "5" is no
  // progress.
  for (const char* bad : {R"({"progress":null})", R"({"links":null})", R"({"files":[{"selected":true}]})",
                          R"({"files":[{"bytes":-1}]})", R"({"progress":"5"})"}) {
    EXPECT_FALSE(realdebrid::read_info(bad)) << bad;
  }
  // The reader passes on a blank filename and a negative filesize untouched. Whoever uses the
  // record has to expect both.
  auto unrestricted = realdebrid::read_unrestricted(R"({"filename":"   ","filesize":-1,"chunks":4})");
  ASSERT_TRUE(unrestricted);
  EXPECT_EQ(*unrestricted, (realdebrid::Unrestricted{"   ", -1, 4, std::nullopt}));
}

// The checks run in order: 429 wins even over a garbage body, then the envelope's status is
// judged, and the record is read only after "success". A body that can't be read is kUnreadable
// under 200 but ServiceDown under 500 or 502.
TEST(PremiumizeAnswers, StatusThenRecord) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    std::optional<DebridError> want;
  };
  // Leaving `transfers` out is fine, while null or a repeated member is not. A known code picks
  // the kind; otherwise the message becomes the text.
  const Case cases[] = {
      {"only status", 200, R"({"status":"success"})", {}},
      {"null transfers", 200, R"({"status":"success","transfers":null})", kUnreadable},
      {"no status", 200, R"({"transfers":[]})", kUnreadable},
      {"no status 500", 500, R"({"transfers":[]})", kind(C::ServiceDown)},
      {"not json 502", 502, "<h1>", kind(C::ServiceDown)},
      {"Success", 200, R"({"status":"Success"})", other("")},
      {"error with message", 200, R"({"status":"error","message":"Bad things"})", other("Bad things")},
      {"not found", 200, R"({"status":"error","code":"not_found"})", kind(C::FileUnavailable)},
      {"unsupported", 200, R"({"status":"error","code":"service_unsupported"})", DebridError::unsupported()},
      {"rate limit code", 200, R"({"status":"error","code":"rate_limit_reached"})",
       DebridErrorKind::too_many_requests(std::nullopt)},
      {"429 unread", 429, "garbage", DebridErrorKind::too_many_requests(9s)},
      {"string progress", 200, R"({"status":"success","transfers":[{"progress":"5"}]})", kUnreadable},
      {"transfers twice", 200, R"({"status":"success","transfers":[],"transfers":[]})", kUnreadable},
  };
  for (const Case& c : cases) {
    // Every row gets the 9 s wait, but only the 429 row may return it. The rate_limit_reached code
    // under status 200 expects no wait at all.
    auto got = premiumize::read_answer(c.status, c.body, 9s, premiumize::read_list);
    if (c.want) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error(), *c.want) << c.name;
    } else {
      EXPECT_TRUE(got) << c.name;
    }
  }
  // A null progress is allowed here and reads as missing, unlike in Real-Debrid's read_info.
  auto list = premiumize::read_answer(
      200, R"({"status":"success","transfers":[{"id":"t1","status":"running","progress":null,"folder_id":"f"}]})",
      std::nullopt, premiumize::read_list);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->transfers.at(0).progress, std::nullopt);
  EXPECT_EQ(list->transfers.at(0).folder_id, "f");

  // The service may send the id as a number; its digits are kept as text, so 123 comes back as
  // "123". An answer without an id is refused.
  auto created = premiumize::read_answer(200, R"({"status":"success","id":123})", std::nullopt, premiumize::read_created);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->id.number_text(), "123");
  EXPECT_FALSE(premiumize::read_answer(200, R"({"status":"success"})", std::nullopt, premiumize::read_created));
  // A folder entry with size -1 is refused, whereas read_direct_dl below accepts the same value
  // and keeps it.
  EXPECT_FALSE(premiumize::read_answer(200, R"({"status":"success","content":[{"size":-1}]})", std::nullopt,
                                       premiumize::read_folder));
  auto direct = premiumize::read_answer(200, R"({"status":"success","content":[{"path":"a/b.bin","size":-1,"link":"https://h/b"}]})",
                                        std::nullopt, premiumize::read_direct_dl);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->content.at(0).size, -1);
  // Needs nothing beyond a successful envelope, which suits calls whose payload doesn't matter.
  EXPECT_TRUE(premiumize::read_answer(200, R"({"status":"success","anything":[1]})", std::nullopt, premiumize::read_any));
  auto item = premiumize::read_answer(200, R"({"status":"success","name":"x","type":"Folder"})", std::nullopt,
                                      premiumize::read_item);
  // The type keeps the service's capital letter, so code that compares it must handle case itself.
  EXPECT_EQ(item.value().type, "Folder");
}

}  // namespace

namespace {

// The account and service-list answers through the envelope: the edge cases of a service that
// answers something other than what was asked.
TEST(PremiumizeAnswers, AccountAndServiceListAnswers) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<DebridError> want;  // nothing: read
  };
  // A known code beats the message: authentication_failed gives SignIn although a message is
  // present. An unknown code without a message is shown as it is. The customer id may be a text or
  // a number, and premium_until may be null or 0 but not a text.
  const Case account_cases[] = {
      {"account", 200, R"({"status":"success","customer_id":"42","premium_until":1767225600})", {}},
      {"numeric id, no end date", 200, R"({"status":"success","customer_id":42,"premium_until":null})", {}},
      {"trailing white space", 200, "{\"status\":\"success\",\"customer_id\":1,\"premium_until\":0} \t\r\n", {}},
      {"429 whatever the body says", 429, R"({"status":"success","customer_id":1,"premium_until":0})",
       DebridErrorKind::too_many_requests(9s)},
      {"429 without a retry delay", 429, "", DebridErrorKind::too_many_requests(std::nullopt)},
      {"HTML error page", 503, "<html><body>Service Unavailable</body></html>", kind(C::ServiceDown)},
      {"empty body", 200, "", kUnreadable},
      {"not an object", 200, R"(["status","success"])", kUnreadable},
      {"status not a text", 200, R"({"status":true})", kUnreadable},
      {"a second object after the envelope", 200,
       R"({"status":"success","customer_id":1,"premium_until":0}{"status":"success"})", kUnreadable},
      {"a second object, server error", 502, R"({"status":"success"} {})", kind(C::ServiceDown)},
      {"wrong type in the record", 200, R"({"status":"success","customer_id":1,"premium_until":"soon"})", kUnreadable},
      {"Success is an error answer", 200, R"({"status":"Success","message":"odd"})", other("odd")},
      {"error code from the table", 200, R"({"status":"error","code":"authentication_failed","message":"x"})",
       kind(C::SignIn)},
      {"unknown code, no message", 200, R"({"status":"error","code":"weird_code"})", other("weird_code")},
  };
  for (const Case& c : account_cases) {
    // Adds the row's name to every failure in this pass, so the checks below needn't stream it.
    SCOPED_TRACE(c.name);
    // Only the 429 row with an empty body runs without a wait, which lets one table cover both
    // too_many_requests(9s) and too_many_requests(nullopt).
    const auto retry = c.status == 429 && c.body.empty() ? std::nullopt : std::optional(9s);
    const auto got = premiumize::read_answer(c.status, c.body, retry, premiumize::read_account);
    if (c.want) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), *c.want);
    } else {
      EXPECT_TRUE(got);
    }
  }
  const auto account = premiumize::read_answer(
      200, R"({"status":"success","customer_id":"42","premium_until":1767225600,"extra":[1]})", std::nullopt,
      premiumize::read_account);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->premium_until, 1767225600);

  // The success branch of the loop compares with fixed hosts, so another good row has to carry the
  // same a.com and a.net or fail there.
  const Case service_cases[] = {
      {"service list", 200, R"({"status":"success","directdl":["a.com"],"aliases":{"a.com":["a.net"]}})", {}},
      {"directdl not a list", 200, R"({"status":"success","directdl":"a.com","aliases":{}})", kUnreadable},
      {"an alias not a text", 200, R"({"status":"success","directdl":[],"aliases":{"a.com":[1]}})", kUnreadable},
  };
  for (const Case& c : service_cases) {
    SCOPED_TRACE(c.name);
    const auto got = premiumize::read_answer(c.status, c.body, std::nullopt, premiumize::read_services);
    if (c.want) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), *c.want);
    } else {
      // Must stop the test on failure, since the next two lines reach into the record.
      ASSERT_TRUE(got);
      EXPECT_EQ(got->directdl, std::vector<std::string>{"a.com"});
      EXPECT_EQ(got->aliases.at("a.com"), std::vector<std::string>{"a.net"});
    }
  }
}

}  // namespace
