// A configuration file of one test in a folder of its own, removed with the test, and the
// fixture of an IO page with its file.
#pragma once

#include "support/PageFixture.h"

#include "config/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class CIoFile {
public:
    explicit CIoFile(const std::string& name) {
        m_dir = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_strPath = (m_dir / (name + ".mkd")).string();
    }
    ~CIoFile() { std::filesystem::remove_all(m_dir); }
    CIoFile(const CIoFile&) = delete;
    CIoFile& operator=(const CIoFile&) = delete;

    const std::string& Path() const { return m_strPath; }
    // The bytes as on disk (Windows-1252).
    std::string Text() const {
        std::ifstream in(m_strPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const std::string& bytes) const {
        std::ofstream(m_strPath, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path m_dir;
    std::string m_strPath;
};

// One page of `Page`, attached to the test window with its drive, and the file it is saved to.
template <class Page> struct TIoPageFile : ::testing::Test {
    TIoPageFile() {
        auto port = std::make_unique<CTestDrive>();
        drive = port.get();
        host.m_conn.SetPort(std::move(port));
        host.Attach(page);
        config.SetHost(&host);
        config.SetPages({&page});
    }
    std::string FileText() const { return file.Text(); }
    void WriteFile(const std::string& text) const { file.Write(text); }

    CIoFile file{"io"};
    const std::string& path = file.Path();
    CTestHost host;
    CTestDrive* drive = nullptr;
    Page page;
    CConfig config;
};
