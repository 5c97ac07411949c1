#pragma once
// The bar's share of a long operation: done / total, held below the end
// (0.99) until the operation has truly finished.

inline float progressFraction(unsigned long done, unsigned long total) {
  if (total == 0) return 0.99f;
  const float ratio = static_cast<float>(done) / static_cast<float>(total);
  return ratio >= 1.0f ? 0.99f : ratio;
}
