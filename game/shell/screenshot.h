// Pictures of the back buffer for headless runs (--shot) and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

// Reads the back buffer and writes it as PNG. False when the picture cannot
// be taken (larger than the surface, or no memory for it) or not written.
bool writeBackBufferPng(const Renderer& renderer, const std::string& path);
