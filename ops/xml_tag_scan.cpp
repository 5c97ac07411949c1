/*
 * A state machine that counts '=' signs in start tags without storing any text. For each piece,
 * feed alternates between skipInert, which jumps to the next byte that matters in the current
 * state, and step, which acts on that byte. State, quote, run and count live in members, so a tag
 * or comment may be split between calls at any byte, and pieces must arrive in document order.
 */
#include "ops/xml_tag_scan.h"

#include <cstring>

namespace {

// Returns end when the character is absent, which feed takes as the piece being used up.
const char* find(const char* from, const char* end, char c) {
  const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return hit ? static_cast<const char*>(hit) : end;
}

// The bytes a state stops at, as a table: a test for each byte passed over.
struct Stops {
  bool at[256];
  constexpr explicit Stops(const char* bytes) : at{} {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (; *bytes; ++bytes) at[static_cast<unsigned char>(*bytes)] = true;
  }
};

constexpr Stops TAG_STOPS("\"'=>");
constexpr Stops COMMENT_STOPS("->");
constexpr Stops CDATA_STOPS("]>");
constexpr Stops PI_STOPS("?>");

const char* findAny(const char* from, const char* end, const Stops& stops) {
  while (from < end && !stops.at[static_cast<unsigned char>(*from)]) ++from;
  return from;
}

}  // namespace

bool StartTagScanner::feed(const char* bytes, std::size_t length) {
  const char* const end = bytes + length;
  for (const char* p = bytes; p < end && !tooMany_;) {
    p = skipInert(p, end);
    if (p < end) step(*p++);
  }
  // Nothing resets tooMany_, so once the limit is passed each later call returns false without
  // scanning.
  return !tooMany_;
}

// Passes over the bytes that would change nothing but end a run of closing
// characters: in text all but '<', in a quoted value all but its quote, and
// so on. Most of a list is such runs, which are passed over whole.
const char* StartTagScanner::skipInert(const char* from, const char* end) {
  const char* to = from;
  switch (state_) {
    case State::Text: return find(from, end, '<');
    case State::TagQuote:
    case State::DeclQuote: return find(from, end, quote_);
    case State::EndTag: return find(from, end, '>');
    case State::Tag: return findAny(from, end, TAG_STOPS);
    case State::Comment: to = findAny(from, end, COMMENT_STOPS); break;
    case State::CData: to = findAny(from, end, CDATA_STOPS); break;
    case State::Pi: to = findAny(from, end, PI_STOPS); break;
    default: return from;
  }
  // Skipped bytes break a run: in "]x]>" the x clears the first ']', so the '>' does not end the
  // CDATA.
  if (to != from) run_ = 0;
  return to;
}

void StartTagScanner::step(char c) {
  // Where a comment, processing instruction or declaration ends.
  const State resume = inSubset_ ? State::Subset : State::Text;
  switch (state_) {
    case State::Text:
      if (c == '<') state_ = State::Open;
      break;
    case State::Subset:
      if (c == '<') state_ = State::Open;
      if (c == ']') {
        inSubset_ = false;
        state_ = State::Decl;
      }
      break;
    case State::Open:
      if (c == '!') {
        state_ = State::Bang;
      } else if (c == '?') {
        state_ = State::Pi;
        run_ = 0;
      } else if (c == '/') {
        state_ = State::EndTag;
      } else {
        state_ = State::Tag;
        attributes_ = 0;
        // The byte is handled again as part of the tag, since it may itself be a '>' or a quote.
        step(c);
      }
      break;
    case State::Bang:
      if (c == '-') {
        state_ = State::BangDash;
      } else if (c == '[' && !inSubset_) {
        state_ = State::CData;
        run_ = 0;
      } else {
        state_ = State::Decl;
        step(c);
      }
      break;
    case State::BangDash:
      state_ = c == '-' ? State::Comment : State::Decl;
      // The opening dashes do not count towards the closing pair, so "<!-->" leaves the comment
      // open.
      run_ = 0;
      break;
    case State::Comment:
      // Tested before run_ is updated, because the '>' itself resets the run; two or more dashes
      // qualify, so "--->" also closes.
      if (c == '>' && run_ >= 2) state_ = resume;
      run_ = c == '-' ? run_ + 1 : 0;
      break;
    case State::CData:
      if (c == '>' && run_ >= 2) state_ = State::Text;
      run_ = c == ']' ? run_ + 1 : 0;
      break;
    case State::Pi:
      if (c == '>' && run_ >= 1) state_ = resume;
      run_ = c == '?' ? 1 : 0;
      break;
    case State::EndTag:
      if (c == '>') state_ = State::Text;
      break;
    case State::Tag:
      if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::TagQuote;
      } else if (c == '=') {
        // With a maximum of 2, the third '=' sets the flag.
        tooMany_ = ++attributes_ > max_;
      } else if (c == '>') {
        state_ = State::Text;
      }
      break;
    case State::TagQuote:
      if (c == quote_) state_ = State::Tag;
      break;
    case State::Decl:
      // Quotes are followed here so that a '>' or '[' inside an entity value does not end the
      // declaration or open a subset.
      if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::DeclQuote;
      } else if (c == '[' && !inSubset_) {
        inSubset_ = true;
        state_ = State::Subset;
      } else if (c == '>') {
        state_ = resume;
      }
      break;
    case State::DeclQuote:
      if (c == quote_) state_ = State::Decl;
      break;
  }
}
