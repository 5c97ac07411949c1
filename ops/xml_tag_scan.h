#pragma once
// Counts the attributes of each start tag of XML text as it arrives, ahead of
// the parser: libxml2 (2.9) checks an element's attributes for duplicates pair
// by pair, so one element with very many takes time that grows with the square
// of their number, in one call that nothing can interrupt.
//
// The count is exact for well-formed XML in an encoding whose bytes below 0x80
// are ASCII: '=' outside quotes in a start tag, with comments, CDATA,
// processing instructions and declarations (the internal subset too) skipped.
// Where text is malformed the parser stops at its first fatal error, before it
// could read a tag differently.
#include <cstddef>

class StartTagScanner {
 public:
  explicit StartTagScanner(int maxAttributes) : max_(maxAttributes) {}
  // False once a start tag of the text fed so far has more than the maximum.
  bool feed(const char* bytes, std::size_t length);

 private:
  enum class State {
    Text,
    Open,
    Bang,
    BangDash,
    Comment,
    CData,
    Pi,
    EndTag,
    Tag,
    TagQuote,
    Decl,
    DeclQuote,
    Subset
  };
  void step(char c);
  const char* skipInert(const char* from, const char* end);

  int max_;
  State state_ = State::Text;
  bool inSubset_ = false;  // inside a DOCTYPE's [ ]
  char quote_ = 0;
  int run_ = 0;  // closing characters in a row: '-' of a comment, ']' of CDATA, '?'
  int attributes_ = 0;
  bool tooMany_ = false;
};
