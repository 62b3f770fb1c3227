#include <gtest/gtest.h>

#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/path_templates.h"
#include "document/workspace/workspace.h"

namespace omb {
namespace {

class PathTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace->setPath("/p/proj.obz");
        chunk = workspace->addChunk();
        chunk->setLabel("Chunk 1");
        chunk->addFrame();
        chunk->addFrame();
        const auto base = chunk->addCamera();
        base->setLabel("IMG_1");
        for (const auto& frame : chunk->frames()) {
            auto photo = std::make_shared<Photo>();
            photo->setPath(frame == chunk->frames().front() ? "/data/imgs/IMG_1.JPG" : "");
            frame->camera(base->key())->setPhoto(photo);
        }
    }
    std::shared_ptr<Camera> camera(size_t frame) const { return chunk->frames()[frame]->cameraAt(0); }

    std::shared_ptr<Workspace> workspace = Workspace::create();
    std::shared_ptr<Chunk> chunk;
};

TEST_F(PathTemplates, CameraPlaceholdersThenTheFrameOnes)
{
    EXPECT_EQ(expandPathTemplate("{filename:*<8}.{fileext}_{camera}_{frame:03}_{imagefolder}_{projectname}_{chunklabel}"
                                 "_{filenum}",
                                 camera(0), 7),
              "IMG_1***.JPG_IMG_1_001_/data/imgs_proj_Chunk 1_7");
    // A photo without a path names the camera and "png"; the frame's first
    // camera gives the image folder.
    EXPECT_EQ(expandPathTemplate("{filename}.{fileext}/{frame}/{imagefolder}", camera(1), 0), "IMG_1.png/2/");
    // A label that holds a later placeholder is expanded too.
    chunk->camera(camera(0)->key())->setLabel("A{filenum}");
    EXPECT_EQ(expandPathTemplate("{camera}", camera(0), 3), "A3");
    EXPECT_EQ(expandPathTemplate("{camera}", std::shared_ptr<Camera>(), 3), "{camera}");
}

TEST_F(PathTemplates, GroupAndChunkOverloads)
{
    const auto group = chunk->addCameraGroup();
    group->setLabel("G");
    EXPECT_EQ(expandPathTemplate("{group}_{frame}_{projectpath}", group, chunk->frames()[1], 0), "G_2_/p/proj.obz");
    // The chunk overload fills no camera placeholder; an unsaved project
    // gives empty project values.
    workspace->setPath("");
    EXPECT_EQ(expandPathTemplate("{camera}|{projectname}|{chunklabel}", chunk, 0), "{camera}||Chunk 1");
}

} // namespace
} // namespace omb
