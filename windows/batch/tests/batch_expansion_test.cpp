// The series a batch pattern makes, its errors in their order, a pasted list of addresses, and the
// expansion kept while the inputs stay the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/batch/batch_expansion.h"

namespace {

// One row of the table. The braces of `inputs` hold the address, letters or not, From, To and the
// wildcard size, in this order. A row with an error expects no addresses, so its hrefs are empty
// and its count is 0.
struct Case {
  const char* name;
  batch::BatchInputs inputs;
  std::vector<std::string> hrefs;  // first, second and last; or all when fewer
  // The full number of addresses, because `hrefs` shows no more than three of a long series.
  std::size_t count;
  const char* error;
  bool listed = false;  // the addresses are a pasted list's
};

// Cuts an expansion down to the form of Case::hrefs, so that the row of 100,000 addresses compares
// three texts. Up to three addresses are all returned, which also keeps the indexing below within
// the vector.
std::vector<std::string> ends(const batch::BatchExpansion& e) {
  std::vector<std::string> out;
  const auto& a = e.addresses;
  if (a.size() <= 3) {
    for (const auto& u : a) out.push_back(u.href());
  } else {
    out = {a[0].href(), a[1].href(), a.back().href()};
  }
  return out;
}

TEST(BatchExpansion, SeriesAndErrors) {
  const char* h = "http://files.example/img*.jpg";
  // Several rows stand on a limit. 18446744073709551616 is one more than 64 bits hold; 0 to 99999
  // is the longest series allowed and 0 to 100000 the shortest refused. "asterisk checked first"
  // has two mistakes, no asterisk and digits in letters mode, and expects the message for the
  // asterisk. "no scheme" also has spaces around the address, which are trimmed before https is
  // put in front.
  const Case kCases[] = {
      {"padded numbers", {h, false, "8", "12", "2"},
       {"http://files.example/img08.jpg", "http://files.example/img09.jpg", "http://files.example/img12.jpg"}, 5, ""},
      {"wider than the width", {h, false, "999", "1000", "3"},
       {"http://files.example/img999.jpg", "http://files.example/img1000.jpg"}, 2, ""},
      {"size 0 is width 1", {h, false, "7", "7", "0"}, {"http://files.example/img7.jpg"}, 1, ""},
      {"empty size is width 1", {h, false, "7", "7", ""}, {"http://files.example/img7.jpg"}, 1, ""},
      {"a letter as size is width 1", {h, false, "7", "7", "x"}, {"http://files.example/img7.jpg"}, 1, ""},
      {"size 25 is width 10", {h, false, "7", "7", "25"}, {"http://files.example/img0000000007.jpg"}, 1, ""},
      {"plus sign", {h, false, "+5", "5", "1"}, {"http://files.example/img5.jpg"}, 1, ""},
      {"minus sign", {h, false, "-5", "5", "1"}, {}, 0, "Type a number in From and in To"},
      {"overflow", {h, false, "18446744073709551616", "5", "1"}, {}, 0, "Type a number in From and in To"},
      {"backwards", {h, false, "9", "3", "1"}, {}, 0, "From must come before To"},
      {"100,000 names", {h, false, "0", "99999", "1"},
       {"http://files.example/img0.jpg", "http://files.example/img1.jpg", "http://files.example/img99999.jpg"}, 100'000,
       ""},
      {"one more", {h, false, "0", "100000", "1"}, {}, 0, "That is more than 100,000 files: make the range smaller"},
      {"a to Z", {h, true, "a", "Z", "1"},
       {"http://files.example/imga.jpg", "http://files.example/imgb.jpg", "http://files.example/imgz.jpg"}, 26, ""},
      {"Q to c", {h, true, "Q", "c", "1"}, {}, 0, "From must come before To"},
      {"no letter", {h, true, "1", "z", "1"}, {}, 0, "Type a letter in From and in To"},
      {"no asterisk", {"http://files.example/img.jpg", false, "0", "1", "1"}, {}, 0,
       "Put a * in the address where the numbers or letters go"},
      {"two asterisks", {"http://files.example/f*.zip?part=*", false, "0", "1", "1"}, {}, 0, "Use one * only"},
      {"asterisk checked first", {"http://files.example/img.jpg", true, "1", "2", "1"}, {}, 0,
       "Put a * in the address where the numbers or letters go"},
      {"no scheme", {" files.example/f*.zip ", false, "1", "2", "1"},
       {"https://files.example/f1.zip", "https://files.example/f2.zip"}, 2, ""},
      {"unsupported scheme", {"ws://files.example/f*.zip", false, "1", "2", "1"}, {}, 0,
       "The address must start with http://, https:// or ftp://"},
      // A pasted list, its lines joined by the box: its addresses, each once; words that name no
      // downloadable address are passed over; one address alone is no batch.
      {"a pasted list", {"http://a.example/1.bin http://a.example/2.bin\tftp://b.example/c.zip", false, "0", "10", "1"},
       {"http://a.example/1.bin", "http://a.example/2.bin", "ftp://b.example/c.zip"}, 3, "", true},
      {"a list with words among it", {"see http://a.example/1.bin and ws://x.example/y http://a.example/1.bin "
                                      "a.example/3.bin http://a.example/2.bin", false, "0", "10", "1"},
       {"http://a.example/1.bin", "http://a.example/2.bin"}, 2, "", true},
      {"one address and words", {"get http://a.example/1.bin now", false, "0", "10", "1"}, {}, 0,
       "Put a * in the address where the numbers or letters go"},
  };
  for (const Case& c : kCases) {
    // The expectations below do not stop the loop, so the row's name is needed to tell which one
    // failed.
    SCOPED_TRACE(c.name);
    const batch::BatchExpansion got = batch::expand_pattern(c.inputs);
    EXPECT_EQ(got.error, c.error);
    // Finds a series with missing or extra names in the middle, which the comparison of the ends
    // would let through.
    EXPECT_EQ(got.addresses.size(), c.count);
    EXPECT_EQ(ends(got), c.hrefs);
    // Checked for the series and error rows too, where it has to stay false.
    EXPECT_EQ(got.listed, c.listed);
  }
}

// Shows the caching from outside: the test writes into the stored result and looks whether the
// mark is still there after the next call. An expansion made again would have an empty error, as
// the pattern is right.
TEST(BatchExpansion, KeptWhileTheInputsStay) {
  batch::BatchForm form;
  form.address = "http://files.example/a*.bin";
  const batch::BatchExpansion* first = &batch::current_expansion(form);
  // A new form runs from 0 to 10, both included, which makes 11 addresses.
  EXPECT_EQ(first->addresses.size(), 11U);
  // A mark in the kept expansion survives a frame with the same inputs, and goes with a new one.
  form.last_check->expansion.error = "kept";
  EXPECT_EQ(batch::current_expansion(form).error, "kept");
  // Changing one input is enough to have the expansion made again; 0 to 12 then gives 13 addresses
  // and the mark is gone.
  form.to = "12";
  EXPECT_EQ(batch::current_expansion(form).error, "");
  EXPECT_EQ(batch::current_expansion(form).addresses.size(), 13U);
}

// The clipboard is read more strictly than the box: "files.example/p*.png" typed there becomes an
// https address, but from the clipboard it leaves the box empty. Spaces and line ends around an
// address are removed, and the asterisk in it is kept. The magnet link names a scheme and is still
// not taken.
TEST(BatchForm, TheClipboardGivesOnlyADownloadableAddress) {
  EXPECT_EQ(batch::new_batch_form(std::nullopt).address, "");
  EXPECT_EQ(batch::new_batch_form("  https://files.example/p*.png \n").address, "https://files.example/p*.png");
  EXPECT_EQ(batch::new_batch_form("files.example/p*.png").address, "") << "not completed to https";
  EXPECT_EQ(batch::new_batch_form("magnet:?xt=urn:btih:abc").address, "");
  // The values a dialog starts with when the clipboard gives nothing; the test above relies on
  // From and To for its 11 addresses.
  const batch::BatchForm fresh = batch::new_batch_form(std::nullopt);
  EXPECT_EQ(fresh.from, "0");
  EXPECT_EQ(fresh.to, "10");
  EXPECT_EQ(fresh.wildcard_size, "1");
  EXPECT_FALSE(fresh.letters);
}

}  // namespace
