// Halvex.cs from several threads at once, against the minimal scene: two
// threads ask for the pose matrices of two devices (the right controller 3 and
// the tracker 5) while a third reconnects again and again. Every matrix must
// be the one of the device asked for, and every reconnection must succeed.
// Prints one line of counts; exits 0 only when nothing was wrong.
using System;
using System.Linq;
using System.Threading;

public static class HalvexThreads
{
    private const int Calls = 100000;
    private const int Reconnections = 200;

    public static int Main()
    {
        if (Halvex.Init() != 0)
        {
            Console.WriteLine("connection refused");
            return 1;
        }
        int[] devices = { 3, 5 };
        double[][] expected = devices.Select(Halvex.PoseMatrix).ToArray();
        if (expected[0].SequenceEqual(expected[1]))
        {
            Console.WriteLine("the two devices have the same pose: the test would prove nothing");
            return 1;
        }

        var start = new Barrier(devices.Length + 1);
        var wrong = new int[devices.Length];
        int refused = 0;
        var threads = devices.Select((device, d) => new Thread(() =>
        {
            start.SignalAndWait();
            for (int call = 0; call < Calls; ++call)
            {
                if (!Halvex.PoseMatrix(device).SequenceEqual(expected[d])) ++wrong[d];
            }
        })).ToList();
        threads.Add(new Thread(() =>
        {
            start.SignalAndWait();
            for (int attempt = 0; attempt < Reconnections; ++attempt)
            {
                if (Halvex.Init() != 0) ++refused;
            }
        }));
        threads.ForEach(thread => thread.Start());
        threads.ForEach(thread => thread.Join());

        Console.WriteLine($"wrong matrices: {wrong[0]} {wrong[1]}, refused reconnections: {refused}");
        return wrong.Sum() == 0 && refused == 0 ? 0 : 1;
    }
}
