#pragma once
// TorchScript sources of the stand-in networks. They are classical methods written as
// network code, so any TorchScript model with the same signature can replace them.

namespace InpaintingModelSource {

// forward(image {1, 3, H, W} in 0..1, mask {1, 1, H, W}, 1 = fill) -> {1, 3, H, W} in 0..1.
// Push-pull fill: the known colours are averaged down a pyramid (weights carry how much of
// each cell is known) and pulled back up, so holes take the smooth colour of their rims.
constexpr const char* kInpainting = R"TS(
def down(self, x):
    h = x.size(2)
    w = x.size(3)
    x = torch.constant_pad_nd(x, [0, w % 2, 0, h % 2], 0.0)
    n = x.size(0)
    c = x.size(1)
    return x.reshape(n, c, x.size(2) // 2, 2, x.size(3) // 2, 2).mean(dim=[3, 5])

def up(self, x, h: int, w: int):
    c = x.size(1)
    x = x.repeat_interleave(2, dim=2).repeat_interleave(2, dim=3)
    x = x[:, :, :h, :w]
    kernel = torch.tensor([[1.0, 2.0, 1.0], [2.0, 4.0, 2.0], [1.0, 2.0, 1.0]]) / 16.0
    kernel = kernel.reshape(1, 1, 3, 3).repeat(c, 1, 1, 1)
    x = torch.constant_pad_nd(x, [1, 1, 1, 1], 0.0)
    return torch.conv2d(x, kernel, None, [1, 1], [0, 0], [1, 1], c)

def forward(self, image, mask):
    known = (mask < 0.5).to(image.dtype)
    colours = [image * known]
    weights = [known]
    while colours[-1].size(2) > 1 or colours[-1].size(3) > 1:
        colours.append(self.down(colours[-1]))
        weights.append(self.down(weights[-1]))
    filled = colours[-1] / weights[-1].clamp(min=1e-6)
    for i in range(len(colours) - 2, -1, -1):
        h = colours[i].size(2)
        w = colours[i].size(3)
        coarse = self.up(filled, h, w)
        coarseWeight = self.up(torch.ones_like(filled[:, :1]), h, w).clamp(min=1e-6)
        coarse = coarse / coarseWeight
        wl = weights[i]
        own = colours[i] / wl.clamp(min=1e-6)
        trust = (wl * 2.0).clamp(max=1.0)
        filled = own * trust + coarse * (1.0 - trust)
    return (image * known + filled * (1.0 - known)).clamp(0.0, 1.0)
)TS";

// Segmentation stand-in: forward(in_0 {1, 3, 320, 320} in 0..1) -> seven {1, 1, 320, 320}
// maps in 0..1, white where the pixel is brighter than the picture's mean.
constexpr const char* kSegmentation = R"TS(
def forward(self, in_0):
    grey = in_0.mean(dim=1, keepdim=True)
    person = (grey > grey.mean()).to(in_0.dtype)
    return (person, person, person, person, person, person, person)
)TS";

}  // namespace InpaintingModelSource
