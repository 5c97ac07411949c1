#pragma once
// The start-up banner: five log lines.
void copyright();
